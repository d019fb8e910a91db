// Boost.URL is used header-only: its compiled part is built here, once.
#include <boost/url/src.hpp>
