#include "lib/run.hpp"

int main(int argc, char** argv) { shell::run(argc, argv); }
