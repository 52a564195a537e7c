/*
 * Fills systemdict in stages that depend on one another. Native operators go in first, then
 * temporary names that let the system procedures reach native routines, then the procedure sets
 * are executed as PostScript text on top of both. Once the sets have run, the temporary names are
 * taken out and chosen procedures are turned into operators. Host operators are a separate step
 * that needs a finished systemdict, and one shared function serves them, finding the handler by
 * name at call time.
 */
#include "ps/system_dict.h"

#include <vector>

#include "ps/core/object_text.h"
#include "ps/font/font_loader.h"
#include "ps/font/operators.h"
#include "ps/font/ps_code_map.h"
#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"
#include "ps/io/ps_file.h"
#include "ps/operators/idiomizer.h"
#include "ps/operators/operators.h"
#include "ps/procedures/embedded.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

// The operand stays on the stack while its text is written and is dropped afterwards, so the stack
// ends one shorter.
void PSI_PrintObjectProc(PsiContext& ctx) {
  PSFILE_WriteStdout(ctx, PSUTIL_SourceText(ctx.operands[0]) + '\n');
  ctx.operands.Pop();
}

void PSI_ShowStartupMessageProc(PsiContext& ctx) {
  ctx.operands.PushBool(ini_GetBool("PSIShowStartupMessage", true));
}

// clang-format off
constexpr PsOperatorTable (*kOperatorFamilies[])() = {
    OPSTACK_Operators,
    OPOBJ_Operators,
    OPDICT_Operators,
    OPCONTROL_Operators,
    OPTYPE_Operators,
    OPMATH_Operators,
    OPVM_Operators,
    OPTOKEN_Operators,
    OPFILE_Operators,
    OPFILTER_Operators,
    OPMISC_Operators,
    OPTEXT_Operators,
    OPMATRIX_Operators,
    OPSTATE_Operators,
    OPPAGE_Operators,
    OPPATH_Operators,
    OPPAINT_Operators,
    OPTRANSPARENCY_Operators,
    OPCOLOR_Operators,
    OPHALFTONE_Operators,
    OPSHADE_Operators,
};

// What the system procedures can call, as `//Name callCeeProc`. The names exist only while they
// are loaded.
constexpr PsOperator kNativeRoutines[] = {
    {"PSI_PrintObjectProc", PSI_PrintObjectProc},
    {"PSI_ShowStartupMessageProc", PSI_ShowStartupMessageProc},
    {"PSI_WinAnsiFontsProc", PSI_WinAnsiFontsProc},
    {"PSTYPE0_CompileCMap", PSTYPE0_CompileCMap},
    {"OPTEXT_RunEncodingFile", OPTEXT_RunEncodingFile},
};

// The files of ps/procedures/, in the order of loading. Up to user_dicts they run in global VM
// with the global/local rule off, and define into systemdict.
constexpr std::string_view kProcedureSets[] = {
    "errors",
    "resources",
    "font_resources",
    "categories",
    "fonts",
    "parameters",
    "utilities",
    "painting",
    "paper_sizes",
    "user_dicts",
    "initial_state",
    "idioms",
};
// clang-format on

// These system procedures become operators, which `bind` binds and programs cannot look into.
// Until then they are procedures, so the system procedures call them by name and see a job's
// redefinitions.
constexpr std::string_view kProcedureOperators[] = {"printobject",
                                                    "echo",
                                                    "handleerror",
                                                    "definefont",
                                                    "undefinefont",
                                                    "scalefont",
                                                    "selectfont",
                                                    "defineresource",
                                                    "undefineresource",
                                                    "findresource",
                                                    "resourcestatus",
                                                    "resourceforall",
                                                    "findencoding",
                                                    "setsystemparams",
                                                    "currentsystemparams",
                                                    "setuserparams",
                                                    "currentuserparams",
                                                    "setdevparams",
                                                    "currentdevparams",
                                                    "setcachelimit",
                                                    "cachestatus",
                                                    "setcacheparams",
                                                    "currentcacheparams",
                                                    "setucacheparams",
                                                    "ucachestatus",
                                                    "startjob",
                                                    "setpattern",
                                                    "makepattern",
                                                    "execform",
                                                    "setshared",
                                                    "currentshared",
                                                    "execuserobject",
                                                    "defineuserobject",
                                                    "undefineuserobject",
                                                    "ucache",
                                                    "uappend",
                                                    "upath",
                                                    "ufill",
                                                    "ueofill",
                                                    "ustroke",
                                                    "ustrokepath",
                                                    "infill",
                                                    "ineofill",
                                                    "inufill",
                                                    "inueofill",
                                                    "instroke",
                                                    "inustroke"};

// The names of the standard errors, from which errordict is made.
constexpr std::string_view kErrorNamesKey = "PSE_Names";

// Operators, loader names and what the procedure sets define in systemdict all go into this one
// dictionary.
constexpr size_t kSystemDictCapacity = 1024;

// Families are entered in table order and a later Put replaces an earlier one, so if two families
// share a name, the one further down kOperatorFamilies wins.
void RegisterOperators(PsDict& systemdict) {
  for (const auto family : kOperatorFamilies) {
    for (const PsOperator& op : family()) systemdict.Put(op.name, PsObject::Operator(op));
  }
}

void DefineLoaderNames(PsiContext& ctx, PsDict& systemdict) {
  // The integers defined below are positions in this same table, so both must come from
  // kNativeRoutines in the same order. PSTYPE0_CompileCMap, for example, is fourth and gets 3.
  ctx.native_routines = kNativeRoutines;
  int32_t index = 0;
  for (const PsOperator& routine : kNativeRoutines) {
    systemdict.Put(routine.name, PsObject::Integer(index++).WithAccess(PsAccess::kExecuteOnly));
  }
  std::vector<PsObject> error_names;
  for (const ErrorCode code : PSE::kAll) error_names.push_back(ctx.vm.Name(code.name()));
  systemdict.Put(kErrorNamesKey, ctx.vm.NewArray(error_names));
  // RemoveLoaderNames does not take this one out. It holds the device's capability as it was at
  // loading.
  systemdict.Put("@gxc_want_textmode", PsObject::Boolean(ctx.device.caps.want_textmode));
}

// Runs after the last procedure set. A name written with // is replaced by its value when the text
// is scanned, so loaded procedures already hold the integer and no longer need the name;
// ctx.native_routines stays set for them.
void RemoveLoaderNames(PsDict& systemdict) {
  for (const PsOperator& routine : kNativeRoutines) systemdict.Undef(routine.name);
  systemdict.Undef(kErrorNamesKey);
}

// Wraps the procedure found under each name and puts the operator back under that same name. A
// name added to kProcedureOperators therefore has to be defined as a procedure by one of the sets
// first.
void BindOperators(PsiContext& ctx, PsDict& systemdict) {
  for (const std::string_view name : kProcedureOperators) {
    systemdict.Put(name, ctx.vm.NewOperator(name, systemdict.Get(name).AsProcedure()));
  }
}

// Each host operator is named by the host, which may give a name twice: the last one counts, as
// it replaced the others in systemdict.
void CallHostOperator(PsiContext& ctx) {
  // This function stands behind all host operators, so the name of the command being executed is
  // what tells them apart.
  const std::string_view name = ctx.exec.Command().AsOperator().name;
  const std::vector<PsHostOperator>& operators = ctx.options.operators;
  // The test comes before the decrement, so three entries are visited as 2, 1, 0 and an empty list
  // not at all. With the names a, b, a, a call of a reaches entry 2.
  for (size_t index = operators.size(); index-- > 0;) {
    if (operators[index].name != name) continue;
    const auto& handler = operators[index].handler;
    // An entry without a handler does nothing and succeeds. A handler gets its position in the
    // list, and any result but 0 becomes the unregistered error.
    if (handler && handler(ctx, static_cast<int>(index)) != 0) ERR_Raise(PSE::unregistered);
    return;
  }
  ERR_Raise(PSE::unregistered);
}

}  // namespace

void PSI_LoadSystemDict(PsiContext& ctx) {
  // Set before systemdict is made, so that the dictionary and what is put into it are allocated in
  // global VM. This function does not switch back itself; that is left to what it runs.
  ctx.vm.modes.global = true;
  ctx.dicts.Begin(ctx.vm.NewDict(kSystemDictCapacity));
  PsDict& systemdict = ctx.dicts.SystemDict();
  RegisterOperators(systemdict);
  DefineLoaderNames(ctx, systemdict);
  PSI_LoadEncodings(ctx);
  PSGX_InitPageDevice(ctx);
  // Needs the operators and loader names to be in place, and keeps the listed order, since later
  // sets may build on earlier ones.
  for (const std::string_view set : kProcedureSets) ctx.exec.ExecuteText(EmbeddedProcedures(set));
  RemoveLoaderNames(systemdict);

  ctx.dicts.MakePermanent();
  // Has to wait until the sets have run, as they define these procedures and call them by name. It
  // precedes RememberBuiltIns, so that by then systemdict holds the operators instead of the
  // procedures.
  BindOperators(ctx, systemdict);
  ctx.exec.RememberBuiltIns();
  ctx.Get<Idiomizer>().Start();
}

// Call after PSI_LoadSystemDict. A host operator named like a built-in one replaces it in
// systemdict. The entries must stay in ctx.options.operators for as long as the operators can be
// called, because the handler is looked up there each time.
void PSI_AddHostOperators(PsiContext& ctx) {
  for (const PsHostOperator& op : ctx.options.operators)
    ctx.dicts.SystemDict().Put(op.name, ctx.vm.NewOperator(op.name, CallHostOperator));
}

// This text is executed on each call and not with the sets, when the loader names are already
// gone, so it cannot refer to native routines by those names.
void PSI_Executive(PsiContext& ctx) { ctx.exec.ExecuteText(EmbeddedProcedures("executive")); }

}  // namespace veltrip
