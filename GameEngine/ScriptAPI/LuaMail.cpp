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
#include "ScriptAPI/LuaRegistration.h"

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

#define QV_LUA_COLLECTION gLuaCollectionLuaMail
// A fixed answer under the function's own name.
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
#undef QV_LUA_COLLECTION
