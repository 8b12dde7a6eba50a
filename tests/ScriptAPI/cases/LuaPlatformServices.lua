-- Platform, console-service, mail, install and database functions on a device
-- without those services: forwards reach a platform that does nothing, the rest
-- give their fixed answers, names of mailboxes and targets ignore case, and
-- nothing waits, whatever the name says.
platformFunctions = {
    'MailInit', 'MailBeginSession', 'MailEndSession', 'MailGetAllContactIDs', 'MailGetContactName',
    'MailGetContactProps', 'MailGetContactAddressType', 'MailCreateEmail', 'MailSetEmailSubject',
    'MailSetEmailText', 'MailAddEmailRecipient', 'MailAddEmailFileAttachment', 'MailCanBeSent',
    'MailSendAllEmails', 'MailCheckMailboxEmail', 'MailGetNumMailboxEmails', 'MailGetMailboxEmailIDs',
    'MailGetMailboxEmailSubject', 'MailGetMailboxEmailText', 'MailGetMailboxEmailNumAttachments',
    'MailSaveMailboxEmailAttachmentAs', 'MailDeleteMailboxEmail', 'SQLConnect', 'SQLDisconnect',
    'SQLSetProjectName', 'SQLSetLanguage', 'InstallGetPath', 'InstallGetLanguage', 'InstallGetManual',
    'InstallGetReadme', 'InstallGetUninstaller', 'PlatformGlobalData_Set', 'PlatformGlobalData_Get',
    'PlatformSetUserContext', 'PlatformUnlockAchievement', 'PlatformGetAchievements',
    'PlatformOpenAchivementUI', 'PlatformOpenStore', 'IsRunningFromPack', 'PlatformRequestSignIn',
    'PlatformIsUserSpaceAvailable', 'StartPlayingGame', 'StopPlayingGame', 'SetMessagesWhileLoading',
    'IsStorageSelected', 'IsUserSignedIn', 'IsUserOnline', 'GetConnectionStatus', 'SetContentName',
    'SetContentSize', 'GetCurrentUserXUID', 'StorageDeviceErrorOnRemoval', 'IsSaveGameCorrupt',
    'IsSystemUIShowing', 'GetPrefsLoaded', 'ShowStorageDeviceSelectionUI', 'ShowAchievementsUI',
    'ShowMarketplaceUI', 'ShowGamerCardUI', 'ShowSignInUI', 'GameRelaunched', 'SetRichPresenceGameState',
    'SetNotifyPositionUI', 'WriteAchievement', 'WriteGamerPicture', 'InputEnableJoystick',
    'InputIsJoystickEnabled', 'InputSetJoystickDeadzone', 'InputSetCursorLimits', 'UpdateStatsAndWait',
    'GetStats', 'GetStatsMeta', 'UpdateStatInt64', 'UpdateAchievementsAndWait', 'GetAchievements',
    'UpdateProfileAndWait', 'GetProfile', 'UpdateFriendsAndWait', 'GetFriends', 'ShowSystemMessageUI'
}
function Cases()
    RunCases("LuaPlatformServices", {
        -- Platform forwards.
        -- The platform runs from the pack once it found the game data in "Pack".
        {call = "PlatformIsUserSpaceAvailable(), IsRunningFromPack()", want = "true, true"},
        {call = "PlatformRequestSignIn(true, 'extra')", want = ""},
        {call = "PlatformGetAchievements()", want = "nil"},
        {call = "Results(PlatformGetAchievements(1, 2))", want = "1"},
        {call = "PlatformOpenAchivementUI(1)", want = ""},
        {call = "PlatformUnlockAchievement('first'), PlatformOpenStore('item'), PlatformSetUserContext('a', 'b')", want = "nil, nil"},
        -- Only strings and numbers reach the store, which keeps nothing here.
        {call = "PlatformGlobalData_Set('k', 'n', 'v'), PlatformGlobalData_Set('k', 'n', 5), PlatformGlobalData_Set('k', 'n', {})",
         want = "false, false, false"},
        {call = "PlatformGlobalData_Get('k', 'n'), PlatformGlobalData_Get()", want = "'', ''"},
        -- Console-service forwards.
        {call = "ResultCounts({'StartPlayingGame', 'StopPlayingGame', 'ShowAchievementsUI', 'WriteAchievement', 'SetRichPresenceGameState', 'ShowMarketplaceUI'}, 'x', 1)",
         want = "'0 0 0 0 0 0'"},
        {call = "GetAchievements()", want = "nil"},
        {call = "IsUserSignedIn(), IsStorageSelected(), GetPrefsLoaded()", want = "true, true, true"},
        -- Fixed answers.
        {call = "GetConnectionStatus(), GetCurrentUserXUID(), IsUserOnline(), InputIsJoystickEnabled()",
         want = "'Connected', '', true, true"},
        {call = "IsSaveGameCorrupt(), IsSystemUIShowing(), GameRelaunched(), ShowSystemMessageUI('text')",
         want = "false, false, false, false"},
        {call = "GetFriends(), GetProfile(), GetStats(1), GetStatsMeta(1)", want = "nil, nil, nil, nil"},
        {call = "ResultCounts({'UpdateProfileAndWait', 'UpdateAchievementsAndWait', 'UpdateStatsAndWait', 'UpdateFriendsAndWait', 'UpdateStatInt64', 'InputSetJoystickDeadzone', 'InputSetCursorLimits', 'InputEnableJoystick', 'WriteGamerPicture', 'SetNotifyPositionUI', 'ShowSignInUI', 'ShowGamerCardUI', 'ShowStorageDeviceSelectionUI', 'StorageDeviceErrorOnRemoval', 'SetContentSize', 'SetContentName', 'SetMessagesWhileLoading'}, 1, 2, 'stat', 4)",
         want = "'0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0'"},
        -- The waiting names return in the frame they are called in.
        {call = "CountFrames(function() UpdateStatsAndWait(1) UpdateFriendsAndWait(1, 2) UpdateProfileAndWait(1) UpdateAchievementsAndWait(1) StartPlayingGame() StopPlayingGame() PlatformRequestSignIn(true) GetAchievements() PlatformGetAchievements() ShowAchievementsUI() end)",
         want = "0"},
        -- Mail: sessions never open, nothing is authored, sent or kept.
        {call = "MailInit(1, 'a')", want = "1, 'a'"},
        {call = "MailBeginSession(), MailEndSession(), MailGetAllContactIDs()", want = "false, false, []"},
        {call = "MailGetContactName(1), MailGetContactProps(1), MailGetContactAddressType(1)", want = "'', nil, nil"},
        {call = "MailCreateEmail('CONSOLE_APP'), MailCreateEmail('public_email'), MailCreateEmail('Console_Email')", want = "0, 0, 0"},
        {call = "MailCreateEmail('fax'), MailCreateEmail(), MailCreateEmail(2)", want = "nil, nil, nil"},
        {call = "MailSetEmailSubject(0, 's'), MailSetEmailText(0, 't'), MailAddEmailRecipient(0, 1), MailCanBeSent(0)",
         want = "false, false, false, false"},
        {call = "MailAddEmailFileAttachment(0, 'notes.prop'), MailSendAllEmails()", want = "false, 0"},
        {call = "Results(MailCheckMailboxEmail('inbox')), MailGetNumMailboxEmails('inbox', 'public_email', true)", want = "0, 0"},
        {call = "MailGetMailboxEmailIDs('OUTBOX'), MailGetMailboxEmailIDs('Inbox', 'console_app'), MailGetMailboxEmailIDs('trash')",
         want = "[], [], nil"},
        {call = "MailGetMailboxEmailSubject('inbox', 1), MailGetMailboxEmailText('inbox', 1), MailGetMailboxEmailNumAttachments('inbox', 1)",
         want = "'', '', 0"},
        {call = "MailSaveMailboxEmailAttachmentAs('inbox', 1, 0, 'saved.txt'), MailDeleteMailboxEmail('inbox', 1)", want = "false, false"},
        -- Installation record and database: nothing there.
        {call = "InstallGetPath('x'), InstallGetLanguage('x'), InstallGetManual('x'), InstallGetReadme('x'), InstallGetUninstaller('x')",
         want = "nil, nil, nil, nil, nil"},
        {call = "SQLConnect('db', 2)", want = "'db', 2, false"},
        {call = "SQLDisconnect(1, 'b')", want = "1, 'b'"},
        {call = "ResultCounts({'SQLSetProjectName', 'SQLSetLanguage'}, 'p')", want = "'0 0'"},
        {call = "ErrorsWithAnyArguments(platformFunctions)", want = "''", log = {"*"}},
    })
end
