// The mail functions of the script API (collection gLuaCollectionLuaMail):
// mailboxes and e-mail targets of an in-game mail service that holds no mail
// here. Nothing is ever sent, stored or read; the steps that would touch
// files still switch the user space on and off around themselves.
#include "Game/GameEngine.h"
#include "Game/QVNMail.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaFixedAnswers.h"
#include "ScriptAPI/LuaPlatformCalls.h"

// -1 for a name that is no mailbox.
static int MailboxArg(lua_State* L, int index) {
    const String name = LuaPlatformText(L, index);
    if (name.IsEquivalentTo("inbox")) return QVNMail::eInbox;
    if (name.IsEquivalentTo("outbox")) return QVNMail::eOutbox;
    return -1;
}

// -1 for a name that is no e-mail target.
static int TargetArg(lua_State* L, int index) {
    const String name = LuaPlatformText(L, index);
    if (name.IsEquivalentTo("public_email")) return QVNAuthoredEmail::ePublicEmail;
    if (name.IsEquivalentTo("console_email")) return QVNAuthoredEmail::eConsoleEmail;
    if (name.IsEquivalentTo("console_app")) return QVNAuthoredEmail::eConsoleApp;
    return -1;
}

// A step on files that has nothing to do: the user space is on only for it.
static int FileStepFalse(lua_State* L) {
    lua_settop(L, 0);
    GameEngine::EnableToolAndUserSpace(true);
    GameEngine::EnableToolAndUserSpace(false);
    lua_pushboolean(L, 0);
    return 1;
}

static int luaMailInit(lua_State* L) { return lua_gettop(L); }

static int luaMailGetAllContactIDs(lua_State* L) {
    lua_settop(L, 0);
    lua_createtable(L, 0, 0);
    return 1;
}

static int luaMailCreateEmail(lua_State* L) {
    const bool known = TargetArg(L, 1) >= 0;
    lua_settop(L, 0);
    if (known) lua_pushinteger(L, 0);
    else lua_pushnil(L);
    return 1;
}

// The attachment is read as the readers read any resource; there is nothing to attach it to.
static int luaMailAddEmailFileAttachment(lua_State* L) {
    const HandleBase attachment = ScriptManager::GetResourceHandle(L, 2);
    return FileStepFalse(L);
}

static int luaMailGetMailboxEmailIDs(lua_State* L) {
    const bool known = MailboxArg(L, 1) >= 0;
    lua_settop(L, 0);
    if (known) lua_createtable(L, 0, 0);
    else lua_pushnil(L);
    return 1;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaMail, lua##name, #name)
// A fixed answer under the function's own name.
#define QV_REG_AS(name, answer)                              \
    static int lua##name(lua_State* L) { return answer(L); } \
    QV_REG(name)
QV_REG(MailInit);
QV_REG_AS(MailBeginSession, LuaFixedAnswer::False);
QV_REG_AS(MailEndSession, LuaFixedAnswer::False);
QV_REG(MailGetAllContactIDs);
QV_REG_AS(MailGetContactName, LuaFixedAnswer::EmptyText);
QV_REG_AS(MailGetContactProps, LuaFixedAnswer::Nil);
QV_REG_AS(MailGetContactAddressType, LuaFixedAnswer::Nil);
QV_REG(MailCreateEmail);
QV_REG_AS(MailSetEmailSubject, LuaFixedAnswer::False);
QV_REG_AS(MailSetEmailText, LuaFixedAnswer::False);
QV_REG_AS(MailAddEmailRecipient, LuaFixedAnswer::False);
QV_REG(MailAddEmailFileAttachment);
QV_REG_AS(MailCanBeSent, LuaFixedAnswer::False);
QV_REG_AS(MailSendAllEmails, LuaFixedAnswer::Zero);
QV_REG_AS(MailCheckMailboxEmail, LuaFixedAnswer::Nothing);
QV_REG_AS(MailGetNumMailboxEmails, LuaFixedAnswer::Zero);
QV_REG(MailGetMailboxEmailIDs);
QV_REG_AS(MailGetMailboxEmailSubject, LuaFixedAnswer::EmptyText);
QV_REG_AS(MailGetMailboxEmailText, LuaFixedAnswer::EmptyText);
QV_REG_AS(MailGetMailboxEmailNumAttachments, LuaFixedAnswer::Zero);
QV_REG_AS(MailSaveMailboxEmailAttachmentAs, FileStepFalse);
QV_REG_AS(MailDeleteMailboxEmail, FileStepFalse);
#undef QV_REG_AS
#undef QV_REG

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| MailInit | any | its arguments | no | Sets up the mail service (none on this platform).
//| MailBeginSession | none | false | no | Begins a mail session (none on this platform).
//| MailEndSession | none | false | no | Ends a mail session (none on this platform).
//| MailGetAllContactIDs | none | an empty array | no | The ids of the address book's contacts (none here).
//| MailGetContactName | contact id | the empty string | no | A contact's name (none here).
//| MailGetContactProps | contact id | nil | no | A contact's properties (none here).
//| MailGetContactAddressType | contact id | nil | no | A contact's address type (none here).
//| MailCreateEmail | target name | 0 (the new e-mail's id) when the name is a known target, else nil | no | Creates an e-mail to send (none here).
//| MailSetEmailSubject | e-mail id, text | false | no | Sets an e-mail's subject (no effect here).
//| MailSetEmailText | e-mail id, text | false | no | Sets an e-mail's text (no effect here).
//| MailAddEmailRecipient | e-mail id, contact id | false | no | Adds a recipient to an e-mail (no effect here).
//| MailAddEmailFileAttachment | e-mail id, file name or resource | false; the user space is switched on and off around the (empty) attachment step | no | Attaches a file to an e-mail (no effect here).
//| MailCanBeSent | e-mail id | false | no | Tells whether e-mail can be sent (never here).
//| MailSendAllEmails | none | 0 (the number of e-mails sent) | no | Sends the e-mails made (none here).
//| MailCheckMailboxEmail | mailbox name | nothing | no | Checks the mailbox (none here).
//| MailGetNumMailboxEmails | mailbox name, optional target name, optional flag | 0 | no | The number of e-mails in the mailbox (none here).
//| MailGetMailboxEmailIDs | mailbox name, optional target name, optional flag | an empty array when the mailbox name is known, else nil | no | The ids of the mailbox's e-mails (none here).
//| MailGetMailboxEmailSubject | mailbox name, e-mail id | the empty string | no | A mailbox e-mail's subject (none here).
//| MailGetMailboxEmailText | mailbox name, e-mail id | the empty string | no | A mailbox e-mail's text (none here).
//| MailGetMailboxEmailNumAttachments | mailbox name, e-mail id | 0 | no | The number of attachments of a mailbox e-mail (none here).
//| MailSaveMailboxEmailAttachmentAs | mailbox name, e-mail id, attachment index, file name | false (user space switched on and off around the step) | no | Saves a mailbox e-mail's attachment (no effect here).
//| MailDeleteMailboxEmail | mailbox name, e-mail id | false (user space switched on and off around the step) | no | Deletes a mailbox e-mail (no effect here).
