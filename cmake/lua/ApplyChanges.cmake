# Copies the upstream Lua 5.1.5 sources into the build tree and makes the
# engine's changes to them. Run as: cmake -DLUA_SRC=<src> -DLUA_DST=<dir> -P ApplyChanges.cmake
# Every edit must match exactly once, so a different upstream fails loudly here.
cmake_minimum_required(VERSION 3.22)

if(NOT LUA_SRC OR NOT LUA_DST)
  message(FATAL_ERROR "ApplyChanges: LUA_SRC and LUA_DST must be set")
endif()

# Replaces the one occurrence of OLD in the variable VAR by NEW.
function(qv_replace var old new)
  string(FIND "${${var}}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ApplyChanges: text not found in ${qv_file}:\n${old}")
  endif()
  string(LENGTH "${old}" len)
  math(EXPR rest "${at} + ${len}")
  string(SUBSTRING "${${var}}" ${rest} -1 tail)
  string(FIND "${tail}" "${old}" again)
  if(NOT again EQUAL -1)
    message(FATAL_ERROR "ApplyChanges: text found twice in ${qv_file}:\n${old}")
  endif()
  string(SUBSTRING "${${var}}" 0 ${at} head)
  set(${var} "${head}${new}${tail}" PARENT_SCOPE)
endfunction()

# Replaces the function whose definition starts with HEADER (up to its
# closing brace at the start of a line) by NEW.
function(qv_replace_function var header new)
  string(FIND "${${var}}" "${header}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ApplyChanges: function not found in ${qv_file}:\n${header}")
  endif()
  string(SUBSTRING "${${var}}" ${at} -1 from)
  string(FIND "${from}" "\n}\n" end)
  math(EXPR end "${end} + 3")
  string(SUBSTRING "${from}" 0 ${end} body)
  set(text "${${var}}")
  qv_replace(text "${body}" "${new}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# --- luaconf.h: single-precision numbers -----------------------------------
# LUAI_UACNUMBER stays double: a float passed through "..." is promoted.
# Without LUA_NUMBER_DOUBLE the number-to-int conversions are plain casts, undefined
# beyond the range: they are replaced by defined ones.
function(change_luaconf var)
  set(t "${${var}}")
  qv_replace(t "#define LUA_NUMBER_DOUBLE\n#define LUA_NUMBER\tdouble"
               "#define LUA_NUMBER\tfloat")
  qv_replace(t "#define LUA_NUMBER_SCAN\t\t\"%lf\""
               "#define LUA_NUMBER_SCAN\t\t\"%f\"")
  qv_replace(t "#define LUA_NUMBER_FMT\t\t\"%.14g\""
               "#define LUA_NUMBER_FMT\t\t\"%.9g\"\t/* always reads back */")
  qv_replace(t "#define lua_number2str(s,n)\tsprintf((s), LUA_NUMBER_FMT, (n))"
               [=[/* the fewest digits that read back to the same float (lnumtext.cpp) */
int luaqv_number2str (char *s, LUA_NUMBER n);
#define lua_number2str(s,n)	luaqv_number2str((s), (n))]=])
  qv_replace(t "#define lua_str2number(s,p)\tstrtod((s), (p))"
               "#define lua_str2number(s,p)\tstrtof((s), (p))")
  qv_replace(t "#define luai_nummod(a,b)\t((a) - floor((a)/(b))*(b))"
               "#define luai_nummod(a,b)\t((a) - floorf((a)/(b))*(b))")
  qv_replace(t "#define luai_numpow(a,b)\t(pow(a,b))"
               "#define luai_numpow(a,b)\t(powf(a,b))")
  qv_replace(t "#define lua_number2int(i,d)\t((i)=(int)(d))\n#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))\n"
               [=[/* Defined for every float, where a plain cast is not: beyond the range the
   nearest end of it, NaN 0. */
#include <stdint.h>
static inline int luaqv_number2int (LUA_NUMBER n) {
  if (n >= (LUA_NUMBER)INT_MIN && n < -(LUA_NUMBER)INT_MIN) return (int)n;
  return n > 0 ? INT_MAX : (n < 0 ? INT_MIN : 0);
}
static inline LUA_INTEGER luaqv_number2integer (LUA_NUMBER n) {
  if (n >= (LUA_NUMBER)PTRDIFF_MIN && n < -(LUA_NUMBER)PTRDIFF_MIN) return (LUA_INTEGER)n;
  return n > 0 ? PTRDIFF_MAX : (n < 0 ? PTRDIFF_MIN : 0);
}
#define lua_number2int(i,d)	((i)=luaqv_number2int(d))
#define lua_number2integer(i,d)	((i)=luaqv_number2integer(d))
]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- ldebug.c: a message handler runs watched by hooks even for an error a hook
# raised (the engine's interrupt), so that xpcall's handler cannot loop unseen.
function(change_ldebug var)
  set(t "${${var}}")
  qv_replace(t "    incr_top(L);\n    luaD_call(L, L->top - 2, 1);  /* call it */"
               "    incr_top(L);\n    L->allowhook = 1;  /* also when a hook raised the error */\n    luaD_call(L, L->top - 2, 1);  /* call it */")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- ltable.c, lstrlib.c, loslib.c: no int overflow at the ends of the range --
# key - 1 overflowed for the key INT_MIN (t[-2^31], or the constant -2^31).
function(change_ltable var)
  set(t "${${var}}")
  qv_replace(t "if (cast(unsigned int, key-1) < cast(unsigned int, t->sizearray))"
               "if (cast(unsigned int, key)-1u < cast(unsigned int, t->sizearray))")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# e - i overflowed for the widest ranges of unpack.
function(change_lbaselib var)
  set(t "${${var}}")
  qv_replace(t "  n = e - i + 1;  /* number of elements */"
               "  n = (unsigned int)e - (unsigned int)i < (unsigned int)INT_MAX ? e - i + 1 : 0;  /* number of elements */")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# n-- overflowed for a count of INT_MIN; format and date converted by plain casts.
function(change_lstrlib var)
  set(t "${${var}}")
  qv_replace(t "  while (n-- > 0)\n    luaL_addlstring(&b, s, l);"
               "  for (; n > 0; n--)\n    luaL_addlstring(&b, s, l);")
  qv_replace(t "sprintf(buff, form, (int)luaL_checknumber(L, arg));"
               "sprintf(buff, form, luaqv_number2int(luaL_checknumber(L, arg)));")
  qv_replace(t "sprintf(buff, form, (LUA_INTFRM_T)luaL_checknumber(L, arg));"
               "sprintf(buff, form, (LUA_INTFRM_T)luaqv_number2integer(luaL_checknumber(L, arg)));")
  qv_replace(t "sprintf(buff, form, (unsigned LUA_INTFRM_T)luaL_checknumber(L, arg));"
               "sprintf(buff, form, (unsigned LUA_INTFRM_T)luaqv_number2integer(luaL_checknumber(L, arg)));")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

function(change_loslib var)
  set(t "${${var}}")
  qv_replace(t "time_t t = luaL_opt(L, (time_t)luaL_checknumber, 2, time(NULL));"
               "time_t t = luaL_opt(L, (time_t)luaL_checkinteger, 2, time(NULL));")
  qv_replace(t "difftime((time_t)(luaL_checknumber(L, 1)),\n                             (time_t)(luaL_optnumber(L, 2, 0)))"
               "difftime((time_t)(luaL_checkinteger(L, 1)),\n                             (time_t)(luaL_optinteger(L, 2, 0)))")
  # Commands run with the caller's SIGINT handling in place (lsystem.cpp).
  qv_replace(t [=[static int os_execute (lua_State *L) {
  lua_pushinteger(L, system(]=]
               [=[int luaqv_system (const char *command);

static int os_execute (lua_State *L) {
  lua_pushinteger(L, luaqv_system(]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- liolib.c / lmathlib.c: follow the float numbers ---------------------------
function(change_liolib var)
  set(t "${${var}}")
  qv_replace(t "fprintf(f, LUA_NUMBER_FMT, lua_tonumber(L, arg)) > 0;"
               [=[writenumber(f, lua_tonumber(L, arg));]=])
  qv_replace(t "static int g_write (lua_State *L, FILE *f, int arg) {"
               [=[/* numbers are written as tostring writes them */
static int writenumber (FILE *f, lua_Number n) {
  char s[LUAI_MAXNUMBER2STR];
  lua_number2str(s, n);
  return fputs(s, f) >= 0;
}


static int g_write (lua_State *L, FILE *f, int arg) {]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# A float quotient of two ints can round up to 1, which would put random(m)
# out of its range; the arithmetic stays in double.
function(change_lmathlib var)
  set(t "${${var}}")
  qv_replace(t "lua_Number r = (lua_Number)(rand()%RAND_MAX) / (lua_Number)RAND_MAX;"
               "double r = (double)(rand()%RAND_MAX) / (double)RAND_MAX;")
  qv_replace(t "lua_pushnumber(L, r);  /* Number between 0 and 1 */"
               [=[lua_pushnumber(L, (lua_Number)r < 1 ? (lua_Number)r : 0.99999994f);  /* in [0, 1) */]=])
  # u-l+1 overflowed int for the widest intervals.
  qv_replace(t "lua_pushnumber(L, floor(r*(u-l+1))+l);"
               "lua_pushnumber(L, floor(r*((double)u-l+1))+l);")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- lauxlib: luaL_loadfile forwards to the engine's loader --------------------
function(change_lauxlib_h var)
  set(t "${${var}}")
  qv_replace(t "LUALIB_API int (luaL_loadfile) (lua_State *L, const char *filename);\n"
               [=[LUALIB_API int (luaL_loadfile) (lua_State *L, const char *filename);
/* luaL_loadfile forwards to the loader the embedding program sets */
typedef int (*luaL_LoadFileHook) (lua_State *L, const char *filename);
LUALIB_API void (luaL_setloadfilehook) (luaL_LoadFileHook hook);
]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

function(change_lauxlib_c var)
  set(t "${${var}}")
  qv_replace_function(t "LUALIB_API int luaL_loadfile (lua_State *L, const char *filename) {"
    [=[static luaL_LoadFileHook loadfilehook = NULL;

LUALIB_API void luaL_setloadfilehook (luaL_LoadFileHook hook) {
  loadfilehook = hook;
}


/* scripts come only through the embedding program's loader, never stdin */
LUALIB_API int luaL_loadfile (lua_State *L, const char *filename) {
  if (filename == NULL) {
    lua_pushliteral(L, "cannot read stdin: scripts are loaded by name");
    return LUA_ERRFILE;
  }
  if (loadfilehook == NULL) {
    lua_pushfstring(L, "cannot read %s: no script loader", filename);
    return LUA_ERRFILE;
  }
  return loadfilehook(L, filename);
}
]=])
  # getF and errfile only served the stock body.
  qv_replace_function(t "static const char *getF (lua_State *L, void *ud, size_t *size) {" "")
  qv_replace_function(t "static int errfile (lua_State *L, const char *what, int fnameindex) {" "")
  qv_replace(t "typedef struct LoadF {\n  int extraline;\n  FILE *f;\n  char buff[LUAL_BUFFERSIZE];\n} LoadF;\n" "")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- loadlib.c: only package.preload and the engine's loader --------------------
function(change_loadlib var)
  set(t "${${var}}")
  qv_replace(t "static const lua_CFunction loaders[] =\n  {loader_preload, loader_Lua, loader_C, loader_Croot, NULL};"
    [=[/* the module name is the file name itself, found by the engine's loader */
static int loader_QV (lua_State *L) {
  const char *name = luaL_checkstring(L, 1);
  if (luaL_loadfile(L, name) != 0)
    luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s",
                  lua_tostring(L, 1), name, lua_tostring(L, -1));
  return 1;
}


static const lua_CFunction loaders[] =
  {loader_preload, loader_QV, NULL};]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- lvm: a table with "__eq" on the left may equal a value of another type ----
function(change_lvm_h var)
  set(t "${${var}}")
  qv_replace(t "#define equalobj(L,o1,o2) \\\n\t(ttype(o1) == ttype(o2) && luaV_equalval(L, o1, o2))"
               "#define equalobj(L,o1,o2)\tluaV_equalval(L, o1, o2)")
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

function(change_lvm_c var)
  set(t "${${var}}")
  qv_replace(t "int luaV_equalval (lua_State *L, const TValue *t1, const TValue *t2) {\n  const TValue *tm;\n  lua_assert"
               "static int orig_luaV_equalval (lua_State *L, const TValue *t1, const TValue *t2) {\n  const TValue *tm;\n  lua_assert")
  qv_replace(t "  callTMres(L, L->top, tm, t1, t2);  /* call TM */\n  return !l_isfalse(L->top);\n}\n"
    [=[  callTMres(L, L->top, tm, t1, t2);  /* call TM */
  return !l_isfalse(L->top);
}


/* values of different types are equal only when the left one is a table
   whose "__eq" says so */
int luaV_equalval (lua_State *L, const TValue *t1, const TValue *t2) {
  const TValue *tm;
  if (ttype(t1) == ttype(t2)) return orig_luaV_equalval(L, t1, t2);
  if (!ttistable(t1)) return 0;
  tm = fasttm(L, hvalue(t1)->metatable, TM_EQ);
  if (tm == NULL) return 0;
  callTMres(L, L->top, tm, t1, t2);
  return !l_isfalse(L->top);
}
]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- lapi: one raw read of an engine userdata, for the script host's hot path --
# The engine recognises its wrapper userdata by size and metatable; this
# reads t[k] and checks both without pushing anything.
function(change_lua_h var)
  set(t "${${var}}")
  qv_replace(t "LUA_API const char *lua_setupvalue (lua_State *L, int funcindex, int n);\n"
    [=[LUA_API const char *lua_setupvalue (lua_State *L, int funcindex, int n);

/* The block of the full userdata t[k] (raw; t at idx, k at kidx) when it is
   size bytes long and its metatable is mt1 or mt2, else NULL. Pushes nothing. */
LUA_API void *luaqv_rawgetudata (lua_State *L, int idx, int kidx, size_t size,
                                 const void *mt1, const void *mt2);

/* Called with the error of a "__gc" metamethod on top of the stack (see lgc.c). */
typedef void (*luaqv_GCErrorHook) (lua_State *L, int status);
LUA_API void luaqv_setgcerrorhook (luaqv_GCErrorHook hook);
]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

# --- lgc: a "__gc" metamethod runs protected -----------------------------------
# Finalizers run inside whatever allocation steps the collector, on whichever
# state made it, often with no protected call open there: an error they raise
# would reach the panic handler or unwind an unrelated call. It is handed to
# the embedding program instead, and the collection goes on.
function(change_lgc var)
  set(t "${${var}}")
  qv_replace(t "static void GCTM (lua_State *L) {\n"
    [=[static luaqv_GCErrorHook gcerrorhook = NULL;

LUA_API void luaqv_setgcerrorhook (luaqv_GCErrorHook hook) {
  gcerrorhook = hook;
}


static void callgctm (lua_State *L, void *ud) {
  UNUSED(ud);
  luaD_call(L, L->top - 2, 0);
}


static void GCTM (lua_State *L) {
]=])
  qv_replace(t "    L->top += 2;\n    luaD_call(L, L->top - 2, 0);\n"
    [=[    L->top += 2;
    {
      ptrdiff_t func = savestack(L, L->top - 2);
      int status = luaD_pcall(L, callgctm, NULL, func, 0);
      if (status != 0) {  /* the error object sits where the function was */
        if (gcerrorhook != NULL) gcerrorhook(L, status);
        L->top = restorestack(L, func);
      }
    }
]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

function(change_lapi_c var)
  set(t "${${var}}")
  qv_replace(t "    luaC_barrier(L, clvalue(fi), L->top);\n  }\n  lua_unlock(L);\n  return name;\n}\n"
    [=[    luaC_barrier(L, clvalue(fi), L->top);
  }
  lua_unlock(L);
  return name;
}


LUA_API void *luaqv_rawgetudata (lua_State *L, int idx, int kidx, size_t size,
                                 const void *mt1, const void *mt2) {
  StkId t;
  const TValue *v;
  const Udata *u;
  const void *mt;
  lua_lock(L);
  t = index2adr(L, idx);
  v = ttistable(t) ? luaH_get(hvalue(t), index2adr(L, kidx)) : NULL;
  lua_unlock(L);
  if (v == NULL || !ttisuserdata(v)) return NULL;
  u = rawuvalue(v);
  mt = u->uv.metatable;
  if (u->uv.len != size || mt == NULL || (mt != mt1 && mt != mt2)) return NULL;
  return (void *)(u + 1);
}
]=])
  set(${var} "${t}" PARENT_SCOPE)
endfunction()

set(changes
  luaconf.h change_luaconf
  liolib.c change_liolib
  lbaselib.c change_lbaselib
  ldebug.c change_ldebug
  ltable.c change_ltable
  lstrlib.c change_lstrlib
  loslib.c change_loslib
  lmathlib.c change_lmathlib
  lauxlib.h change_lauxlib_h
  lauxlib.c change_lauxlib_c
  loadlib.c change_loadlib
  lvm.h change_lvm_h
  lvm.c change_lvm_c
  lua.h change_lua_h
  lapi.c change_lapi_c
  lgc.c change_lgc)

file(MAKE_DIRECTORY "${LUA_DST}")
file(GLOB sources RELATIVE "${LUA_SRC}" "${LUA_SRC}/*.c" "${LUA_SRC}/*.h")
list(REMOVE_ITEM sources lua.c luac.c print.c)   # the stand-alone programs
foreach(name ${sources})
  set(qv_file "${name}")
  file(READ "${LUA_SRC}/${name}" text)
  list(FIND changes "${name}" i)
  if(NOT i EQUAL -1)
    math(EXPR i "${i} + 1")
    list(GET changes ${i} fn)
    cmake_language(CALL ${fn} text)
  endif()
  # Lua is compiled as C++ so that its errors unwind engine frames.
  string(REGEX REPLACE "\\.c$" ".cpp" out "${name}")
  set(path "${LUA_DST}/${out}")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endforeach()
