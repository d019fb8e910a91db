/** /share/:token: the page an e-mail invitation to a note opens. */
export { ShareLinkPage } from '../../features/sharing/share-link-page.component';
