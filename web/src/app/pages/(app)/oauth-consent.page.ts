/** /oauth-consent: an outside application asks to act on the signed-in account. */
export { OauthConsentPage } from '../../features/sharing/oauth-consent-page.component';
