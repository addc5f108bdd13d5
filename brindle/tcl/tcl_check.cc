// Random inputs and the property checker from Tcl:
//   tessary::generator NAME OBJ ?-seed S? ?-range {NAME=LO..HI ...}?
//       ?-draw random|program? ?-assume?
//     makes the command NAME: "NAME next" gives {input text ...} for one
//     step of OBJ (see programs/input_gen.h); "NAME delete" removes it.
//   OBJ check -property {NAME ...} ?-depth N? ?-runs N? ?-time S? ?-seed S?
//       ?-range {NAME=LO..HI ...}? ?-overflow note|reject?
//     runs the search of programs/checker.h on the object's program (loaded
//     with -observe for the properties) and gives
//     {inputs {NAME ...} depth N steps S properties {{name N verdict V step K
//      overflow_step O runs R seconds T cex {{text ...} ...}} ...}}.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "programs/checker.h"
#include "tcl/tcl_rpexe_item.h"
#include "tcl/tcl_rpexe_mng.h"

namespace {

// The length comes from the string itself, not from a scan for a final zero. The new object has no
// reference yet: the result, list or dictionary that receives it takes it over.
Tcl_Obj* text_obj(const std::string& s) {
  return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
}

// dict must be unshared, as Tcl panics on changing a shared one; the dictionaries built below are
// still private when filled.
void put(Tcl_Obj* dict, const char* key, Tcl_Obj* value) {
  Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

// Leaves the message as the result and sets errorCode to {TESSARY USAGE} or the given code;
// returning TCL_ERROR lets callers write "return fail(...)".
int fail(Tcl_Interp* interp, const std::string& message, const char* code = "USAGE") {
  Tcl_SetObjResult(interp, text_obj(message));
  Tcl_SetErrorCode(interp, "TESSARY", code, nullptr);
  return TCL_ERROR;
}

// Throws Tcl's own message for a malformed list, so it must be called inside a try block. The
// words are copied and do not depend on the list afterwards.
std::vector<std::string> words(Tcl_Interp* interp, Tcl_Obj* list) {
  int n;
  Tcl_Obj** elems;
  if (Tcl_ListObjGetElements(interp, list, &n, &elems) != TCL_OK)
    throw std::runtime_error(Tcl_GetStringResult(interp));
  std::vector<std::string> out;
  for (int k = 0; k < n; k++) out.push_back(Tcl_GetString(elems[k]));
  return out;
}

// Throws on a bad value, like words. A min of INT64_MIN means no lower bound and drops that part
// of the message; "-depth 0" with min 1 gives "-depth needs an integer not below 1, not '0'".
int64_t wide_of(Tcl_Interp* interp, Tcl_Obj* o, const char* option, int64_t min) {
  Tcl_WideInt w;
  if (Tcl_GetWideIntFromObj(nullptr, o, &w) != TCL_OK || w < min)
    throw std::runtime_error(std::string(option) + " needs an integer" +
                             (min > INT64_MIN ? " not below " + std::to_string(min) : "") +
                             ", not '" + Tcl_GetString(o) + "'");
  (void)interp;
  return w;
}

// Comparing the command procedure ensures that the client data really is an RPExeItem before the
// cast; any other command, or none, gives null.
RPExeItem* object_of(Tcl_Interp* interp, const char* name) {
  Tcl_CmdInfo info;
  if (!Tcl_GetCommandInfo(interp, name, &info) || info.objProc != RPExeItem_callback)
    return nullptr;
  return static_cast<RPExeItem*>(info.objClientData);
}

// ---- tessary::generator ----------------------------------------------------

struct Generator {
  // The name is kept beside the pointer because the generator does not own the object, which a
  // script may delete first; each "next" looks the name up again and compares.
  std::string object;
  RPExeItem* item;
  std::unique_ptr<InputGen> gen;
  bool assume = false;
};

int generator_cmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  Generator* g = static_cast<Generator*>(data);
  if (objc != 2) return fail(interp, std::string("usage: ") + Tcl_GetString(objv[0]) + " next|delete");
  const char* op = Tcl_GetString(objv[1]);
  // Handled before the object is looked up, so a generator can still be removed once its object is
  // gone. Deleting the command runs generator_delete, which frees g: nothing may use it after
  // this.
  if (!strcmp(op, "delete")) {
    Tcl_DeleteCommand(interp, Tcl_GetString(objv[0]));
    return TCL_OK;
  }
  if (strcmp(op, "next") != 0)
    return fail(interp, std::string("unknown operation '") + op + "': next or delete");
  // Must come before any draw, since gen works on the program that the object owns. An object that
  // has been renamed is reported as gone too, because the lookup goes by the old name.
  if (object_of(interp, g->object.c_str()) != g->item)
    return fail(interp, "the object " + g->object + " is gone");
  std::vector<EvalValue> v;
  if (g->assume) {
    // The code ASSUME lets a script tell this failure from a wrong call.
    if (!g->gen->draw_assumed(v)) return fail(interp, "assertions not met after 100 draws", "ASSUME");
  } else {
    g->gen->draw(v);
  }
  Tcl_Obj* out = Tcl_NewListObj(0, nullptr);
  // Names and texts alternate in one flat list, in the order of the generator's inputs, so a
  // script can read it as a dictionary.
  for (size_t i = 0; i < v.size(); i++) {
    Tcl_ListObjAppendElement(nullptr, out, text_obj(g->gen->inputs()[i].name));
    Tcl_ListObjAppendElement(nullptr, out, text_obj(g->gen->text(i, v[i])));
  }
  Tcl_SetObjResult(interp, out);
  return TCL_OK;
}

void generator_delete(ClientData data) { delete static_cast<Generator*>(data); }

int generator_create(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 3)
    return fail(interp, "usage: tessary::generator NAME OBJ ?-seed S? ?-range {NAME=LO..HI ...}? "
                        "?-draw random|program? ?-assume?");
  try {
    // Held by a unique_ptr so that every early return and exception below frees it.
    auto g = std::make_unique<Generator>();
    g->object = Tcl_GetString(objv[2]);
    g->item = object_of(interp, g->object.c_str());
    if (!g->item || !g->item->program) return fail(interp, "no object '" + g->object + "'");
    int64_t seed = 1;
    InputGen::Mode mode = InputGen::RANDOM;
    std::vector<std::string> ranges;
    for (int k = 3; k < objc; k++) {
      std::string o = Tcl_GetString(objv[k]);
      // The one option without a value; the others take the next word as theirs.
      if (o == "-assume") {
        g->assume = true;
        continue;
      }
      if (k + 1 >= objc) return fail(interp, "option " + o + " needs a value");
      Tcl_Obj* value = objv[++k];
      if (o == "-seed") {
        seed = wide_of(interp, value, "-seed", INT64_MIN);
      } else if (o == "-range") {
        // Ranges add up over repeated options. They are only collected here, because the generator
        // is built after the loop, once seed and mode are final.
        for (const std::string& r : words(interp, value)) ranges.push_back(r);
      } else if (o == "-draw") {
        std::string d = Tcl_GetString(value);
        if (d != "random" && d != "program")
          return fail(interp, "-draw takes random or program, not '" + d + "'");
        mode = d == "program" ? InputGen::PROGRAM : InputGen::RANDOM;
      } else {
        return fail(interp, "unknown option '" + o + "'");
      }
    }
    // Checked after the loop, so the position of -assume among the options does not matter.
    if (g->assume && !g->item->program->allows_eval_outputs())
      return fail(interp, "-assume needs an ec program");
    g->gen = std::make_unique<InputGen>(g->item->program, seed, mode);
    // One input of an abstract type refuses the whole generator, before any command is created.
    for (const GenInput& in : g->gen->inputs())
      if (in.kind == EI_EXTERN)
        return fail(interp, "input '" + in.name + "' has an abstract type: it cannot be drawn");
    for (const std::string& r : ranges) {
      // add_range gives an error text, empty when the range was accepted.
      std::string e = g->gen->add_range(r);
      if (!e.empty()) return fail(interp, e);
    }
    // From here Tcl owns the generator and frees it through generator_delete when the command goes
    // away.
    Generator* made = g.release();
    Tcl_CreateObjCommand(interp, Tcl_GetString(objv[1]), generator_cmd, made, generator_delete);
    Tcl_SetObjResult(interp, objv[1]);
    return TCL_OK;
  } catch (const std::exception& e) {
    return fail(interp, e.what());
  }
}

}  // namespace

// ---- OBJ check ----------------------------------------------------------------

int RPExeItem::check(int nparams, Tcl_Obj* const params[]) {
  // Unlike step, this does not ask for the ports to be connected.
  Tcl_Interp* interp = mng->interp;
  auto* ec = dynamic_cast<RPEcExe*>(program);
  if (!ec) return call_error("check needs an ec program");
  CheckOptions opt;
  try {
    // Every option takes a value, so words are read in pairs; an odd last word is reported as
    // lacking its value.
    for (int k = 0; k < nparams; k += 2) {
      std::string o = Tcl_GetString(params[k]);
      if (k + 1 >= nparams) return call_error("option %s needs a value", o.c_str());
      Tcl_Obj* v = params[k + 1];
      if (o == "-property") {
        opt.properties = words(interp, v);
      } else if (o == "-range") {
        // A repeated -range or -property replaces the earlier one, whereas tessary::generator adds
        // its ranges up.
        opt.ranges = words(interp, v);
      } else if (o == "-depth") {
        // Larger depths are lowered to 100000 without an error, and before the cast, so the value
        // always fits an int.
        opt.depth = static_cast<int>(std::min<int64_t>(wide_of(interp, v, "-depth", 1), 100000));
      } else if (o == "-runs") {
        opt.runs = wide_of(interp, v, "-runs", 0);
      } else if (o == "-seed") {
        opt.seed = wide_of(interp, v, "-seed", INT64_MIN);
      } else if (o == "-time") {
        double d;
        // Written as !(d >= 0) so that a NaN would be refused as well; d < 0 would let it pass.
        if (Tcl_GetDoubleFromObj(nullptr, v, &d) != TCL_OK || !(d >= 0))
          return call_error("-time needs a number of seconds not below 0, not '%s'",
                            Tcl_GetString(v));
        opt.seconds = d;
      } else if (o == "-overflow") {
        std::string m = Tcl_GetString(v);
        if (m != "note" && m != "reject")
          return call_error("-overflow takes note or reject, not '%s'", m.c_str());
        opt.reject_overflow = m == "reject";
      } else {
        return call_error("unknown option '%s'", o.c_str());
      }
    }
    Checker checker(ec, opt);
    std::vector<CheckFinding> found = checker.run();
    // The search ran on the object's own program, so its history, step policy and trace are reset:
    // the object starts again from its initial state, and steps made before the check are
    // forgotten.
    reset_program();
    Tcl_Obj* result = Tcl_NewDictObj();
    Tcl_Obj* names = Tcl_NewListObj(0, nullptr);
    for (const GenInput& g : checker.generator().inputs())
      Tcl_ListObjAppendElement(nullptr, names, text_obj(g.name));
    put(result, "inputs", names);
    put(result, "depth", Tcl_NewIntObj(checker.max_depth()));
    put(result, "steps", Tcl_NewWideIntObj(checker.steps));
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const CheckFinding& f : found) {
      Tcl_Obj* d = Tcl_NewDictObj();
      put(d, "name", text_obj(f.name));
      put(d, "verdict", text_obj(f.verdict));
      put(d, "step", Tcl_NewIntObj(f.step));
      put(d, "overflow_step", Tcl_NewIntObj(f.overflow_step));
      put(d, "runs", Tcl_NewWideIntObj(f.runs));
      put(d, "seconds", Tcl_NewDoubleObj(f.seconds));
      Tcl_Obj* rows = Tcl_NewListObj(0, nullptr);
      // A row holds the values of one step without names; they are in the order of the "inputs"
      // list above.
      for (const InputVector& row : f.cex) {
        Tcl_Obj* r = Tcl_NewListObj(0, nullptr);
        for (size_t i = 0; i < row.size(); i++)
          Tcl_ListObjAppendElement(nullptr, r, text_obj(checker.generator().text(i, row[i])));
        Tcl_ListObjAppendElement(nullptr, rows, r);
      }
      put(d, "cex", rows);
      Tcl_ListObjAppendElement(nullptr, list, d);
    }
    put(result, "properties", list);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
  } catch (const std::exception& e) {
    // The search may have stopped part way, so the program is reset here as well.
    reset_program();
    // The message goes through "%s" because a percent sign in it must not be read as a format.
    return call_error("%s", e.what());
  }
}

int Check_Init(Tcl_Interp* interp) {
  // The namespace has to exist before a command can be created in it; the empty script changes
  // nothing if it is already there.
  if (Tcl_Eval(interp, "namespace eval ::tessary {}") != TCL_OK) return TCL_ERROR;
  Tcl_CreateObjCommand(interp, "::tessary::generator", generator_create, nullptr, nullptr);
  return TCL_OK;
}
