/** /shared: the notes other people shared with the signed-in account. */
export { SharedPage } from '../../features/sharing/shared-page.component';
