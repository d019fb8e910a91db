/** /read/:slug: a note published for anyone to read. */
export { PublicReadPage } from '../../features/sharing/read-page.component';
