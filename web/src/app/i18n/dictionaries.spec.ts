import { en } from './en';
import { fr } from './fr';
import { type DictionaryTree, leafKeys, lookup, placeholderNames } from './translate';

/**
 * The agreed key list: each group path with its leaves in dictionary order ('' is the top level). Features look
 * texts up by these paths, so a renamed or dropped key breaks a screen.
 */
const CATALOGUE: [group: string, leaves: string][] = [
  ['nav', 'login, startFree, goToApp'],
  ['', 'loading'],
  ['hero', 'badge, titleLine1, titleLine2, subtitle, ctaPrimary, ctaSecondary, trust'],
  ['pills', 'richEditor, markdown, themes, shortcuts, codeHighlight, tables, focus, sharing'],
  ['mockup', 'allNotes, sharedWithMe, trash, projects, productLaunch, researchIdeas, personalJournal, noteListHeader, note1Title, note1Preview, note1Date, note2Title, note2Preview, note2Date, note3Title, note3Preview, note3Date, note4Title, note4Preview, note4Date, note5Title, note5Preview, note5Date, editorTitle, editorIntro, editorTimelineHead, editorTimeline1, editorTimeline2, editorTimeline3, editorTimeline4, editorMetricsHead, tableMetric, tableTarget, tableCurrent, tableRow1, tableRow2, tableRow3, tableRow4, focusTitle, cmdPlaceholder, cmdNote1, cmdNote2, cmdNewNote, cmdFocusMode, cmdPreferences'],
  ['features', 'sectionTitle, sectionSubtitle, writeTitle, writeDesc, organizeTitle, organizeDesc, personalizeTitle, personalizeDesc, historyTitle, historyDesc, sharingTitle, sharingDesc, aiTitle, aiDesc, chartsTitle, chartsDesc'],
  ['showcase', 'focusTitle, focusDesc, cmdTitle, cmdDesc'],
  ['mac', 'eyebrow, title, subtitle, cta, ctaSubCompatible, ctaSubOtherOs, systemReq, versionLabel, feature1Title, feature1Desc, feature2Title, feature2Desc, feature3Title, feature3Desc, feature4Title, feature4Desc, feature5Title, feature5Desc, feature6Title, feature6Desc, mockupTitle, mockupNote, mockupLine1, mockupLine2, mockupLine3, mockupSidebarItem1, mockupSidebarItem2, mockupSidebarItem3, mockupSidebarItem4, viewDownloadPage'],
  ['platforms', 'sectionLabel, macTitle, macStatus, iosTitle, iosStatusComing, iosStatusTestflight, iosStatusLive, webTitle, webStatus'],
  ['offline', 'eyebrow, headline, body, pointEditingTitle, pointEditingDesc, pointSyncTitle, pointSyncDesc, pointLocalFirstTitle, pointLocalFirstDesc'],
  ['crossDevice', 'eyebrow, headline, subhead, badgeMac, badgeIos, badgeWeb'],
  ['ios', 'comingSoon, testflightCta, testflightTagline, appStoreCta, appStoreTagline, waitlistHeadline, waitlistBody, waitlistPlaceholder, waitlistSubmit, waitlistSubmitted, deviceLine, minOsLine'],
  ['download', 'navBack, heroTitle, heroTagline, heroLede, cta, ctaOlderVersions, ctaFootnote, fileSize, architectures, minOs, valuePropsTitle, valuePropsSubtitle, vp1Title, vp1Desc, vp2Title, vp2Desc, vp3Title, vp3Desc, vp4Title, vp4Desc, vp5Title, vp5Desc, vp6Title, vp6Desc, detail1Title, detail1Desc, detail2Title, detail2Desc, requirementsTitle, reqOs, reqArch, reqSize, reqVersion, preferBrowser, preferBrowserLink, changelogTeaserLabel, changelogTeaserLink, ctaInlineNotice, iosSectionEyebrow, iosSectionTitle, iosSectionTagline, iosSectionLede'],
  ['download.firstRun', 'eyebrow, title, lede, commandLabel, copyButton, copiedButton, commandExplain, altTitle, altStep1, altStep2, altStep3, reassurance'],
  ['shortcuts', 'sectionTitle, sectionSubtitle, newNote, commandPalette, focusMode, preferences, togglePanels, slashCommands'],
  ['gallery', 'sectionTitle, subtitle, tab0Label, tab0Title, tab0Desc, tab1Label, tab1Title, tab1Desc, tab2Label, tab2Title, tab2Desc, tab3Label, tab3Title, tab3Desc, tab4Label, tab4Title, tab4Desc, tab5Label, tab5Title, tab5Desc, tab6Label, tab6Title, tab6Desc, tab7Label, tab7Title, tab7Desc, tab8Label, tab8Title, tab8Desc, tab9Label, tab9Title, tab9Desc, tab10Label, tab10Title, tab10Desc'],
  ['testimonial', 'quote, author'],
  ['finalCta', 'title, subtitle, button, trust'],
  ['footer', 'copyright, twitter, github, privacy, terms, docs'],
  ['app.nav', 'getMacApp, getMacAppBadge'],
  ['app.sidebar', 'allNotes, sharedWithMe, trash, projects, noProjectsYet, organizeNotes, createFirstProject, noFolders, addFolder, moreActions, closeMenu, openMenu, switchApp, settings, helpEntry, helpDraftBadge, helpUnreadOne, helpUnreadMany, signOut, theme, lightTheme, systemTheme, darkTheme, addProject, shareProject, rename, projectSettings, deleteProject, deleteFolder, analytics, inbox, journal, dashboard, accounts, apps, deleteProjectConfirmTitle, deleteProjectConfirmMessage, deleteProjectConfirmButton, deleteFolderConfirmTitle, deleteFolderConfirmMessage, deleteFolderConfirmButton, newFolderTitle, newFolderPlaceholder, renameFolderTitle, aiUsage, aiUsageTitle, sharedAs, screenComingSoon'],
  ['app.journal', 'title, subtitle, newEntry, emptyTitle, emptyHint, groupToday, groupWeek'],
  ['app.noteList', 'searchPlaceholder, newNote, noMatchingNotes, tryDifferentTerm, trashEmpty, deletedNotesAppearHere, noSharedNotes, sharedNotesAppearHere, noNotesYet, press, pressToCreate, selected, moveToFolder, pin, delete, dropFilesHere, moreActions, swipeMore, swipePin, swipeUnpin, swipeDelete, pinNote, unpinNote, pinNotes, unpinNotes, moveNotes, deleteNotes, duplicate, moveTo, restore, deletePermanently, confirmDeletePermanent, filterAll, filterMine, filterShared, filterUnread, filterAgentBacklog, filterNeverOpened, filterCompiledTruths, markAsRead, markAsUnread, markAllRead, allCaughtUp, noUnreadNotes, inboxEmpty, inboxEmptyHint, livingDocument, curationReference, curationObsolete, curationKeep, curationArchive, curationMarkObsolete, curationRestore, showArchived, hideArchived, moveToTrash, confirmMoveToTrash, sharedByOwner, noteNotSharedWithYou, noteLoadFailed'],
  ['app.noteList.search', 'searching, resultOne, resultMany, loadMore, minLengthHint, localBadge, localHint, errorTitle, errorHint'],
  ['app.noteList.search.fieldLabels', 'title, content, tags, folderName, projectName, docType, origin, priority, curationStatus, createdBy, lastEditedByName'],
  ['app.noteList.docTypeLabels', 'audit, plan, tech-spec, decision, strategie, concept, lecture, rapport'],
  ['app.noteList.sharingPill', 'shared, byUser'],
  ['app.editor', 'emptyTitle, emptySubtitle, search, focus, word, words, saving, unsaved, saved, untitled, downloadMd, downloadMdFailed, exportPdf, exportingPdf, exportPdfError, exportPdfSuccess, preparingPdf, pdfShared, pdfShareCancelled, pdfExportFailed, share, copyLink, copied, linkCopiedToClipboard, copyLinkFailed, delete, confirmDelete, exitFocusMode, focusMode, noteActions, savedAgo, editedByAgo, viaMcp, justNow, minuteAgo, minutesAgo, hourAgo, hoursAgo, dayAgo, daysAgo, versionHistory, readOnly, versionRestored, restoreFailed, markAsRead, markAsUnread, livingDocument, markAsLivingDocument, unmarkLivingDocument, livingDocumentTooltip, editMode, readingMode, noteInfo'],
  ['app.infoPanel', 'title, status, unread, skimmed, read, opened, never, origin, createdByLabel, via, manual, priority, none, low, medium, high, urgent, tagsLabel, addTag, action, actionRequired, dueDate, notSet, type, livingDocument, curation, docTypeField, provenance, sources, sourceNote, sourceNotes, created, updated, lastEditedBy, unknown, teamEngagement, readingHistory, ofRead, estimatedReadTime, timeSpent, opens, minRead, lastRead, firstOpened, neverOpened, spent, you'],
  ['app.infoPanel.curationStatusLabels', 'untriaged, reference, archived, obsolete'],
  ['app.createProject', 'title, projectNameLabel, projectNamePlaceholder, colorLabel, descriptionLabel, descriptionOptional, descriptionPlaceholder, templateLabel, templateEmpty, templateSoftware, templateEngineering, templateBusiness, templatePersonal, templateIot, cancel, create, creating, editTitle, saveChanges, saving, failed'],
  ['app.createProject.colors', 'default, terracotta, ocean, sage, amber, lavender, rose, graphite'],
  ['app.moveDialog', 'title, filterPlaceholder, unfiled, noFolders, noProjectsFound, cancel, move, toastMovedOne, toastMovedMany'],
  ['app.shareDialog', 'title, searchPlaceholder, noUsersFound, sharedWith, onlyYouHaveAccess, canView, canEdit, removeAccess, done, shareSuccess, shareFailed, inviteExternal, inviteByEmail, emailPlaceholder, sendInvite, sending, pendingInvite, revokeInvite, inviteSent, inviteFailed, inviteAlreadyShared, alreadyInvited, externalInvites, loadFailed'],
  ['app.preferences', 'title, appearance, theme, light, system, dark, accentColor, editor, fontSize, showLineNumbers, wideTables, typewriterMode, typewriterModeDesc, reading, fontFamily, serif, sansSerif, contentWidth, narrow, medium, wide, done, keyboardShortcuts, language'],
  ['app.longPressPreview', 'open, rename, share, move, delete, lastEdited'],
  ['app.commandPalette', 'searchPlaceholder, noResults, actionBadge, newNote, newProject, toggleDarkMode, importMarkdown, preferences'],
  ['app.importDialog', 'title, dropZoneText, dropZoneSubtext, maxFilesError, cancel, importing, importFiles, importFile, importFailed'],
  ['app.shell', 'dropToImport, dropFilesSubtext, dropIntoFolder, dropIntoAllNotes, noSupportedFiles, onlyFirstFiles, importedNotes, importedNote, importedSuccessfully, importFailed, offline, showPanels, syncBadgeTitle, reconnectedSynced'],
  ['app.sync', 'title, subtitle, itemPlaceholder, localCopiesOffTitle, localCopiesOff, retry, back'],
  ['app.sync.banner', 'offline, syncing, allSynced, failedCount, retryAll'],
  ['app.sync.tabs', 'pending, failed, synced'],
  ['app.sync.columns', 'op, table, item, when, attempts, actions'],
  ['app.sync.ops', 'insert, update, delete'],
  ['app.sync.tables', 'notes, folders'],
  ['app.sync.empty', 'pendingTitle, pendingBody, failedTitle, failedBody, syncedTitle, syncedBody'],
  ['app.sync.time', 'justNow, secondsAgo, minutesAgo, hoursAgo, daysAgo'],
  ['app.sharedPage', 'sharedBy, joinToRead, alreadyHaveAccount, login, expired, revoked, notFound, firstName, lastName, email, joinWexly, verifyTitle, verifySubtitle, existingUserTitle, existingUserSubtitle, tagline, preview, verifyCta, acceptedTitle, acceptedSubtitle, signInAs, unavailableTitle, backToWexly, goToMyNotes'],
  ['app.sharedWithMe', 'title, subtitle, empty, canView, canEdit, back, edit, save, saving, cancel, noteTitle, noteContent, untitled, loadFailed, saveFailed, logout, wrongAccountTitle, wrongAccountBody, continueAs'],
  ['app.notifications', 'title, markAllRead, noNotifications, justNow, minutesAgo, hoursAgo, daysAgo, close'],
  ['app.projectSettings', 'title, membersTab, rolesTab, apiTab, resetDefaults, savePermissions, owner, removeAccess'],
  ['app.projectSettings.roles', 'admin, editor, viewer'],
  ['app.projectSettings.permissions', 'readNotes, createNotes, editNotes, deleteNotes, permanentlyDelete, createFolders, editFolders, deleteFolders, manageShares, editSettings, manageRoles'],
  ['app.apiTokens', 'title, subtitle, projectSubtitle, createToken, tokenName, tokenNamePlaceholder, scopes, expiry, noExpiry, days30, days90, year1, creating, tokenCreated, copyWarning, copied, copyToken, done, noTokens, loadFailed, revoke, revokeConfirm, lastUsed, never, created, scopeNotesRead, scopeNotesWrite, scopeProjectsRead, scopeProjectsWrite, scopeSharingManage, documentation, changelog, projectAccess, allProjects, specificProjects, selectProjects, projectsSelected'],
  ['app.oauthConsent', 'projectAccess, allProjects, specificProjects, allHint, specificHint, noProjects, projectsSelected, selectAtLeastOne, tooManyProjects, loadingProjects'],
  ['app.sharing', 'close, permission, role, invite, claimedOne, claimedMany, today, yesterday, daysAgo, revokeTokenTitle, tokenPickProject, createTokenFailed, shareProjectTitle, manageAccess, advanced, rolesHint, rolesLoadFailed, alwaysOn, permissionsSaved, permissionsSaveFailed, authorizeTitle, wantsAccess, permissionsRequested, scopeNotesRead, scopeNotesWrite, scopeProjectsRead, scopeProjectsWrite, scopeOffline, deny, approve, authorizing, revokeAnyTime, authorizationFailed, networkError, redirectRefused, invalidLink, readNotFound, readExpired, readFailed, readUnreachable, sharedVia, somethingWrong, somethingWrongRetry'],
  ['app.versionHistory', 'title, noRevisions, noRevisionsSubtext, loadFailed, today, yesterday, justNow, minutesAgo, hoursAgo, words, versionOne, versionMany'],
  ['app.revisionCompare', 'title, syncScroll, restoreThisVersion, before, after, beforeLabel, afterLabel'],
  ['app.revisionBanner', 'viewing, by, restoreConfirmText, confirm, cancel, restore, compare, back'],
  ['app.keyboardShortcuts', 'title, openHint, sectionGeneral, sectionEditor, sectionMultiSelect, newNote, commandPalette, preferences, toggleSidebar, focusMode, slashCommands, bold, italic, strikethrough, highlight, codeInline, bulletList, orderedList, taskList, codeBlock, toggleSelectNote, rangeSelect, selectAllNotes, clearSelection, deleteSelected'],
  ['app.confirm', 'cancel, confirm'],
  ['app.prompt', 'cancel, ok'],
  ['app.analytics', 'title, subtitle, loading, unread, skimmed, read, unreadDesc, skimmedDesc, readDesc, originDistribution, totalNotes, noOriginData, thisWeek, vsLastWeek, agentBacklog, awaitingReview, allCaughtUp, agentBacklogDesc, neverOpened, olderThan7Days, neverOpenedDesc, compiledTruths, livingDocuments, compiledTruthsDesc, recentlyRevisited, noNotesRevisited, justNow, hoursAgo, daysAgo, same, sharedProjectReading, readingEngagement, avgTimePerNote, avgTimePerNoteDesc, totalReadingTime, totalReadingTimeDesc, notesReadThisWeek, notesReadThisWeekDesc, members, notesLabel'],
  ['app.voiceNotes', 'title, subtitle, modeNote, modeMeeting, modeNoteHint, modeMeetingHint, tapToRecord, recording, processing, processingHint, stop, cancel, retry, pause, resume, pausedLabel, consentBanner, micDeniedTitle, micDenied, micUnsupported, useSampleInstead, rawTranscript, rawTranscriptHint, structuredSummary, structuredSummaryHint, createNote, noteCreated, participants, transcriptDiarized, sectionSummary, sectionDecisions, sectionActions, dueLabel, saveAsNote, noteSaved, recordAnother, languageLabel, languageFr, languageEn, languageAuto, usageLabel, budgetAvailable, budgetCountdown, budgetExhausted, stageTranscribing, stageSummarizing, errorTitle, errorBody, quotaTitle, quotaBody, rateLimitTitle, rateLimitBody, tooShortTitle, tooShortBody, offlineTitle, offlineBody, offlineKept, interruptedTitle, interruptedBody, summaryDegradedNotice, awaitingCreditTitle, awaitingCreditBody, awaitingCreditRetention, awaitingCreditRetry, awaitingCreditHistoryLink, originNote, originMeeting, resultTitlePlaceholder, showTranscript, hideTranscript, transcriptSectionLabel, tabMinutes, tabTranscript, noDecisions, noActions, speakerDefault, speakerSuggested, speakerConfirm, speakerRenameAction, speakerDetectedNames, speakerRenameHint, speakerNamePlaceholder, speakerRenameFailed, speakerNoteUpdated, speakerSelectAction, speakerFilterCount, speakerFilterReset, speakerFilterEmpty, speakerMergeAction, speakerMergeQuestion, speakerMergeBody, speakerMergeTargetLabel, speakerMergeConfirm, speakerMergeFailed, speakerMerged, speakerDeclared, expectedParticipantsLabel, expectedParticipantsHint, expectedParticipantsPlaceholder, expectedParticipantsRemove, expectedParticipantsFull, saveStatusSaving, saveStatusSaved, saveStatusError, saveStatusRetry, openNote, backToCapture, copyResult, resultCopied'],
  ['app.voiceNotes.history', 'entryLabel, title, subtitle, backToCapture, empty, emptyHint, loadError, retry, loadMore, noteCreated, openNote, speakersCount, durationMinutes, durationSeconds, statusFailed, statusProcessing, statusAwaitingCredit, retainedUntil, retryNow, retryCompleted, modeNote, modeMeeting, detailTitle, backToList, detailLoadError'],
  ['docs', 'navTitle, backToApp, tableOfContents, footerCopyright'],
  ['docs.gettingStarted', 'title, whatIsWexly, whatIsWexlyDesc, creatingAccount, creatingAccountDesc, firstNote, firstNoteDesc'],
  ['docs.writing', 'title, markdown, markdownDesc, richText, richTextDesc, focusMode, focusModeDesc, shortcuts, shortcutsDesc'],
  ['docs.voiceNotesDoc', 'title, intro, noteMode, noteModeDesc, pause, pauseDesc, meetingMode, meetingModeDesc, participantsBeforehand, participantsBeforehandDesc, speakerAttribution, speakerAttributionDesc, speakerMerge, speakerMergeDesc, speakerFilter, speakerFilterDesc, transcriptFormat, transcriptFormatDesc, language, languageDesc, privacy, privacyDesc, quota, quotaDesc, awaitingCredit, awaitingCreditDesc, interrupted, interruptedDesc'],
  ['docs.organization', 'title, projects, projectsDesc, folders, foldersDesc, pinning, pinningDesc, search, searchDesc, inbox, inboxDesc, journal, journalDesc, quickFilters, quickFiltersDesc'],
  ['docs.versionHistory', 'title, autoTracking, autoTrackingDesc, browseRevisions, browseRevisionsDesc, restoreVersions, restoreVersionsDesc, editAttribution, editAttributionDesc'],
  ['docs.sharing', 'title, teamSharing, teamSharingDesc, externalSharing, externalSharingDesc, permissions, permissionsDesc, projectSharing, projectSharingDesc, rbac, rbacDesc, roleManagement, roleManagementDesc, exportPdf, exportPdfDesc, permissionLabel, roleOwner, roleEditor, roleViewer, permReadNotes, permCreateNotes, permEditNotes, permDeleteNotes, permPermanentlyDelete, permCreateFolders, permEditFolders, permDeleteFolders, permManageSharing, permEditSettings, permManageRoles, permTableNote'],
  ['docs.personalization', 'title, themes, themesDesc, accentColors, accentColorsDesc, fontAndWidth, fontAndWidthDesc'],
  ['docs.api', 'title, pats, patsDesc, mcpServer, mcpServerDesc, claudeSetup, claudeSetupDesc, availableTools, availableToolsDesc, toolName, toolDescription, toolSearchNotes, toolReadNote, toolCreateNote, toolUpdateNote, toolListNotes, toolDeleteNote, toolListProjects, toolCreateProject, toolCreateFolder, toolSyncMarkdown, toolGetProjectContext, tokenScopes, tokenScopesDesc, oauth, oauthDesc'],
  ['docs.charts', 'title, intro, supportedTypes, supportedTypesDesc, howToCreate, howToCreateDesc, examplePie, exampleBar, exampleFlowchart, exampleGantt, exampleMindmap, customTheme, customThemeDesc, darkLightMode, darkLightModeDesc'],
  ['docs.keyboardRef', 'title, shortcut, action, newNote, commandPalette, focusMode, fullScreenFocus, togglePanels, preferences, search, slashCommands, bold, italic, strikethrough, code, link'],
  ['docs.offline', 'title, worksOffline, worksOfflineDesc, aiCaveat, aiCaveatDesc, reconnect, reconnectDesc, nativeSignInTitle, nativeSignInDesc, sessionEndedTitle, sessionEndedDesc, macUpdaterTitle, macUpdaterDesc'],
  ['docs.sync', 'title, multiDevice, multiDeviceDesc, simultaneousEdits, simultaneousEditsDesc, privacy, privacyDesc'],
  ['docs.iosInstall', 'title, status, statusDesc, notify, notifyDesc, requirements, requirementsDesc'],
  ['docs.feedback', 'title, overview, overviewDesc, suggestIdea, suggestIdeaDesc, roadmap, roadmapDesc, whatsNew, whatsNewDesc'],
  ['changelog', 'navTitle, backToApp, heroTitle, heroSubtitle, filterAll, filterFeatures, filterImprovements, filterFixes, filterSecurity, filterInternal, platformPill'],
  ['updater', 'updateAvailable, restartToInstall, downloading, checking, upToDate, checkFailed'],
  ['nativeSignIn', 'keyringMissing, keyringNotCreated, keyringUnavailable, browserMissingTitle, browserMissingText, browserMissingHint, addressLabel, copyAddress, copied'],
];

const catalogueKeys = CATALOGUE.flatMap(([group, leaves]) =>
  leaves.split(', ').map((leaf) => (group ? `${group}.${leaf}` : leaf)),
);

describe('dictionaries', () => {
  const enKeys = leafKeys(en);
  const frKeys = leafKeys(fr);

  it('have the same keys in the same order', () => {
    expect(frKeys).toEqual(enKeys);
  });

  it('hold a non-empty text at every leaf', () => {
    const bad = (dictionary: DictionaryTree) =>
      leafKeys(dictionary).filter((key) => {
        const text = lookup(dictionary, key);
        return typeof text !== 'string' || text.trim() === '';
      });
    expect(bad(en)).toEqual([]);
    expect(bad(fr)).toEqual([]);
  });

  it('give both texts of a key the same placeholders', () => {
    const differing = enKeys.filter(
      (key) => placeholderNames(lookup(en, key)!).join() !== placeholderNames(lookup(fr, key)!).join(),
    );
    expect(differing).toEqual([]);
  });

  it('use only the placeholder names that callers fill', () => {
    const known = new Set([
      'n', 'name', 'count', 'email', 'min', 'speaker', 'time', 'date', 'names', 'plural', 'read', 'total', 'expected',
      'current', 'max', 'used', 'limit', 'sec', 'role',
    ]);
    const unknown = enKeys.flatMap((key) => placeholderNames(lookup(en, key)!).filter((name) => !known.has(name)));
    expect(unknown).toEqual([]);
  });

  it.each([
    ['loading', 'Loading...', 'Chargement...'],
    ['app.confirm.confirm', 'Confirm', 'Confirmer'],
    ['app.prompt.ok', 'OK', 'OK'],
    ['updater.updateAvailable', 'Update available', 'Mise à jour disponible'],
    ['updater.restartToInstall', 'Restart to install', 'Redémarrer pour installer'],
    ['updater.checkFailed', 'Update check failed', 'Échec de la vérification'],
    ['app.shell.offline', "You're offline — changes saved locally", 'Vous êtes hors ligne — modifications enregistrées localement'],
    ['app.shell.reconnectedSynced', '{n} changes synced', '{n} modifications synchronisées'],
    ['app.noteList.confirmMoveToTrash', 'Move {count} note{plural} to trash?', 'Déplacer {count} note{plural} vers la corbeille ?'],
  ])('keep the shared text %s', (key, english, french) => {
    expect([lookup(en, key), lookup(fr, key)]).toEqual([english, french]);
  });

  it('hold exactly the keys of the catalogue, in its order (anything but a text at a leaf breaks this too)', () => {
    expect(enKeys).toEqual(catalogueKeys);
    expect(enKeys).toHaveLength(1292);
  });

  it('label every note kind and the curation statuses in the order the info panel offers them', () => {
    expect(Object.keys(en.app.noteList.docTypeLabels)).toEqual([
      'audit', 'plan', 'tech-spec', 'decision', 'strategie', 'concept', 'lecture', 'rapport',
    ]);
    expect(Object.keys(en.app.infoPanel.curationStatusLabels)).toEqual(['untriaged', 'reference', 'archived', 'obsolete']);
  });
});
