/*
 * Wraps the COM script control. The constructor initialises COM for the thread, creates the
 * control from its ProgID and sets Language through a property put. executeStatement and run turn
 * GBK text into BSTR VARIANTs and pass them to invoke. invoke looks up the member's DISPID and
 * calls IDispatch::Invoke. run converts the returned value to a BSTR and back to GBK. Every
 * failure is logged and yields false or empty text.
 */
#include "profile/win32/ScriptControl.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <oleauto.h>

#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/WideText.h"

namespace zorvi {
namespace {

// A VARIANT cleared when it goes.
class Variant {
 public:
  // VariantInit makes the value VT_EMPTY, so the destructor's VariantClear holds even if nothing
  // was ever set. Copying is deleted because two copies would clear one BSTR twice.
  Variant() { VariantInit(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }
  VARIANT* get() { return &value_; }

 private:
  VARIANT value_;
};

// A GBK text as a BSTR VARIANT (freed by VariantClear).
void setText(Variant& variant, std::string_view gbk) {
  const std::wstring wide = wideFromGbk(gbk);
  V_VT(variant.get()) = VT_BSTR;
  // The explicit length keeps any embedded zero characters of the text.
  V_BSTR(variant.get()) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The failure of the control's member `name`, in the diagnostic log.
void logMemberFailure(const wchar_t* name, HRESULT result) {
  logFailure("ScriptControl." + gbkFromWide(name), static_cast<DWORD>(result));
}

// Invokes `name`; `arguments` are in call order (IDispatch wants them reversed). A failure is logged.
bool invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<Variant>& arguments, VARIANT* result) {
  DISPID id = 0;
  // GetIDsOfNames takes a non-const name array, hence the cast.
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(found)) {
    logMemberFailure(name, found);
    return false;
  }
  std::vector<VARIANT> reversed;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
    // Reversal example: run("f", a, b) builds [f, a, b], which Invoke receives as rgvarg [b, a,
    // f].
    reversed.push_back(*it->get());  // shallow copies: the Variants keep ownership
  }
  DISPPARAMS parameters{};
  parameters.rgvarg = reversed.data();
  parameters.cArgs = static_cast<UINT>(reversed.size());
  // A property put must name its single value DISPID_PROPERTYPUT, or Invoke refuses it.
  DISPID namedPut = DISPID_PROPERTYPUT;
  if (flags == DISPATCH_PROPERTYPUT) {
    parameters.rgdispidNamedArgs = &namedPut;
    parameters.cNamedArgs = 1;
  }
  const HRESULT invoked =
      object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, nullptr, nullptr);
  if (FAILED(invoked)) {
    logMemberFailure(name, invoked);
    return false;
  }
  return true;
}

}  // namespace

ScriptControl::ScriptControl() {
  // S_FALSE (already initialised) also counts as success and needs its own CoUninitialize. A
  // thread in another apartment fails here and keeps its COM untouched.
  ownsComReference_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  CLSID classId{};
  if (const HRESULT found = CLSIDFromProgID(L"ScriptControl", &classId); FAILED(found)) {
    logFailure("CLSIDFromProgID(ScriptControl)", static_cast<DWORD>(found));
    return;
  }
  void* created = nullptr;
  if (const HRESULT made = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &created);
      FAILED(made)) {
    logFailure("CoCreateInstance(ScriptControl)", static_cast<DWORD>(made));
    return;
  }
  control_.reset(static_cast<IDispatch*>(created));
  std::vector<Variant> language(1);
  setText(language[0], "VBScript");
  // A control whose language cannot be set is dropped, so usable() reports false.
  if (!invoke(control_.get(), L"Language", DISPATCH_PROPERTYPUT, language, nullptr)) {
    control_.reset();
  }
}

ScriptControl::~ScriptControl() {
  control_.reset();  // before COM goes for this thread
  if (ownsComReference_) {
    CoUninitialize();
  }
}

bool ScriptControl::executeStatement(std::string_view statement) {
  std::vector<Variant> arguments(1);
  setText(arguments[0], statement);
  Variant ignored;
  // The argument is built even when the control is unusable; usable() alone then decides the
  // result.
  return usable() && invoke(control_.get(), L"ExecuteStatement", DISPATCH_METHOD, arguments, ignored.get());
}

std::string ScriptControl::run(std::string_view function, std::span<const std::string_view> arguments) {
  if (!usable()) {
    return {};
  }
  // Element 0 is the function name, followed by its arguments, matching the control's Run(name,
  // args…).
  std::vector<Variant> callArguments(arguments.size() + 1);
  setText(callArguments[0], function);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    setText(callArguments[i + 1], arguments[i]);
  }
  Variant result;
  if (!invoke(control_.get(), L"Run", DISPATCH_METHOD, callArguments, result.get())) {
    return {};
  }
  Variant text;
  // Numbers and other convertible values take their text form. A value with no text form fails
  // here and gives empty text.
  if (FAILED(VariantChangeType(text.get(), result.get(), 0, VT_BSTR)) || V_BSTR(text.get()) == nullptr) {
    return {};
  }
  // SysStringLen gives the length, so text holding zero characters is not cut short.
  return gbkFromWide(std::wstring_view(V_BSTR(text.get()), SysStringLen(V_BSTR(text.get()))));
}

}  // namespace zorvi
