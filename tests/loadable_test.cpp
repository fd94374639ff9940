// The shared library as a host meets it: opened at run time, its classes made through the
// exported class factory, registered in a registry folder.

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "ddc/com.h"
#include "ddc/host/host.h"
#include "host/reference_host.h"

namespace loadable_test {

namespace {

namespace com = ddc::com;
namespace fs = std::filesystem;
using namespace ddc::host;

// A host whose item list is out of reach: registering anything fails in the host.
class UnreachableModel : public IDDComponentModel {
 public:
  // Items and Diagnostics throw HostError, so any registration that reaches them fails inside the
  // host's own code.
  std::shared_ptr<DDItemList> Items() override { throw HostError("item list unavailable"); }
  std::shared_ptr<DDDiagnostics> Diagnostics() override { throw HostError("diagnostics unavailable"); }
  std::shared_ptr<DDMethodServices> MethodServices(const std::shared_ptr<DDMethod>&, const std::string&) override {
    return nullptr;
  }
};

// Sets an environment variable, or removes it, for the life of the object.
class ScopedVariable {
 public:
  // The earlier value, or the fact that there was none, is saved before the new one is applied, so
  // the destructor can restore exactly the earlier state, including an unset variable.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Apply(value);
  }
  ~ScopedVariable() { Apply(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // setenv with overwrite 1 replaces any current value. An empty optional removes the variable.
  void Apply(const std::optional<std::string>& value) {
    if (value) setenv(name_, value->c_str(), 1);
    else unsetenv(name_);
  }
  // Only the pointer is kept, so the name string must outlive the object. Every use here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Returns the file's whole contents. A file that cannot be opened gives an empty string, because
// the failed stream yields no characters.
std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Loadable : public testing::Test {
 protected:
  // The library is opened once for the whole suite. RTLD_LOCAL keeps its symbols out of the global
  // scope, so they can only be reached through dlsym on this handle.
  static void SetUpTestSuite() { library_ = dlopen(DDC_LOADABLE_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
  static void TearDownTestSuite() {
    if (library_ != nullptr) dlclose(library_);
  }

  void SetUp() override {
    // If dlopen failed, every test stops here with the loader's message instead of calling dlsym
    // on a null handle.
    ASSERT_NE(library_, nullptr) << dlerror();
    get_class_object_ = Entry<com::DllGetClassObjectFn>("DllGetClassObject");
    can_unload_now_ = Entry<com::DllCanUnloadNowFn>("DllCanUnloadNow");
    register_server_ = Entry<com::DllRegisterServerFn>("DllRegisterServer");
    unregister_server_ = Entry<com::DllUnregisterServerFn>("DllUnregisterServer");
  }

  template <class Function>
  static Function Entry(const char* name) {
    // dlsym returns null for any name the library does not export. ExportsOnlyItsEntryPoints
    // relies on this.
    return reinterpret_cast<Function>(dlsym(library_, name));
  }

  std::unique_ptr<com::IClassFactory> Factory(const com::GUID& clsid) {
    void* factory = nullptr;
    // The factory is requested as IClassFactory. The unique_ptr then owns the object and deletes
    // it when released.
    EXPECT_EQ(get_class_object_(&clsid, &com::kIClassFactoryIid, &factory), com::S_OK);
    return std::unique_ptr<com::IClassFactory>(static_cast<com::IClassFactory*>(factory));
  }

  template <class Interface>
  std::unique_ptr<Interface> Create(const com::GUID& clsid, const com::GUID& iid) {
    void* object = nullptr;
    // The temporary factory lives until the end of this full expression, so it is released only
    // after CreateInstance has returned.
    EXPECT_EQ(Factory(clsid)->CreateInstance(&iid, &object), com::S_OK);
    return std::unique_ptr<Interface>(static_cast<Interface*>(object));
  }

  std::unique_ptr<ddc::IDDDataModel> CreateDataModel() {
    return Create<ddc::IDDDataModel>(com::kDDDataModelClsid, com::kIDDDataModelIid);
  }
  std::unique_ptr<ddc::IKernelInformation> CreateKernelInformation() {
    return Create<ddc::IKernelInformation>(com::kKernelInformationClsid, com::kIKernelInformationIid);
  }

  // static inline, so the one handle is shared by every test of this fixture and of
  // ServerRegistration, which derives from it.
  static inline void* library_ = nullptr;
  com::DllGetClassObjectFn get_class_object_ = nullptr;
  com::DllCanUnloadNowFn can_unload_now_ = nullptr;
  com::DllRegisterServerFn register_server_ = nullptr;
  com::DllUnregisterServerFn unregister_server_ = nullptr;
};

TEST_F(Loadable, ExportsOnlyItsEntryPoints) {
  // Besides the four COM entry points, the two C++ factory functions must be found under their
  // mangled names.
  for (const char* exported : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer",
                               "_ZN3ddc15CreateDataModelEv", "_ZN3ddc23CreateKernelInformationEv"})
    EXPECT_NE(Entry<void*>(exported), nullptr) << exported;
  // This internal function must not be visible from outside the library.
  EXPECT_EQ(Entry<void*>("_ZN3ddc5frame13ServedClassesEv"), nullptr);
}

TEST_F(Loadable, MakesBothClassesThroughTheClassFactory) {
  const auto info = CreateKernelInformation();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->DeviceName(), "Sondaris S / KRX 53x / V1.02");
  EXPECT_EQ(info->DeviceIcon()->width, 48);

  const auto data_model = CreateDataModel();
  ASSERT_NE(data_model, nullptr);
  ddc::refhost::ReferenceHost host(*data_model);  // runs the eight Init operations
  // Building the host registered 26 commands, and read_unique_identifier comes first.
  ASSERT_EQ(host.CommandList().Count(), 26u);
  EXPECT_EQ(host.CommandList().Item(0)->Name(), "read_unique_identifier");
  // Host objects made inside the library are whole objects of their kind out here.
  EXPECT_EQ(host.Items()->Item(321)->AsCommand()->Id(), host.CommandList().Item(0));
  // The compiler attributes collection has no Id.
  EXPECT_EQ(data_model->GetCompilerAttrs()->AsCollection()->Id(), nullptr);
}

// Thrown in the host and passed through the library, or thrown by a host object inside the
// library: either way the host catches its own HostError.
TEST_F(Loadable, HostErrorsCrossTheBoundary) {
  const auto data_model = CreateDataModel();
  DDRegistrationList commands;
  DDRegistrationList relations;
  UnreachableModel unreachable;
  // InitMenus calls into the unreachable model, which throws. The exception passes back through
  // the library and must still match HostError here.
  EXPECT_THROW(data_model->InitMenus(unreachable, commands, relations), HostError);

  ddc::refhost::ReferenceHost host(*data_model);
  try {
    // Item 0 is a variable. Asking for it as a method makes the library throw HostError, and the
    // message names the item.
    host.Items()->Item(0)->AsMethod();
    ADD_FAILURE() << "a variable answered as a method";
  } catch (const HostError& error) {
    EXPECT_STREQ(error.what(), "item unique_device_type_code is not a method");
  }
}

TEST_F(Loadable, RefusesUnknownClassesInterfacesAndMissingPointers) {
  // A GUID that neither class uses.
  const com::GUID unknown{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    const char* name;
    const com::GUID* clsid;
    const com::GUID* iid;
    com::HRESULT expected;
  };
  for (const Case& c : {Case{"unknown class", &unknown, &com::kIClassFactoryIid, com::CLASS_E_CLASSNOTAVAILABLE},
                        Case{"default interface instead of the factory", &com::kDDDataModelClsid,
                             &com::kDDDataModelDefaultIid, com::E_NOINTERFACE},
                        Case{"no class", nullptr, &com::kIClassFactoryIid, com::E_POINTER},
                        Case{"no interface", &com::kKernelInformationClsid, nullptr, com::E_POINTER}}) {
    // The out-pointer starts non-null (its own address), so finding null afterwards shows that
    // every refused request clears it.
    void* object = &object;
    EXPECT_EQ(get_class_object_(c.clsid, c.iid, &object), c.expected) << c.name;
    EXPECT_EQ(object, nullptr) << c.name;
  }
  // With no place to store the factory, the call returns E_POINTER.
  EXPECT_EQ(get_class_object_(&com::kDDDataModelClsid, &com::kIClassFactoryIid, nullptr), com::E_POINTER);

  const auto factory = Factory(com::kDDDataModelClsid);
  void* object = &object;
  // A data model factory refuses the kernel-information interface and its default interface. It
  // also refuses a null interface id or a null out-pointer.
  EXPECT_EQ(factory->CreateInstance(&com::kIKernelInformationIid, &object), com::E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  object = &object;
  EXPECT_EQ(factory->CreateInstance(&com::kKernelInformationDefaultIid, &object), com::E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  object = &object;
  EXPECT_EQ(factory->CreateInstance(nullptr, &object), com::E_POINTER);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(&com::kIDDDataModelIid, nullptr), com::E_POINTER);
}

// A factory asked for as IUnknown, and an object asked for by its class's default interface or
// as IUnknown, are what the factory and the host interface would give.
TEST_F(Loadable, HandsOutTheObjectForItsDefaultInterfaceAndIUnknownToo) {
  // Asks for the factory as IUnknown, makes the object with the given interface id, and returns
  // the raw pointer for the caller to own.
  auto made = [this](const com::GUID& clsid, const com::GUID& iid) {
    void* factory = nullptr;
    EXPECT_EQ(get_class_object_(&clsid, &com::kIUnknownIid, &factory), com::S_OK);
    std::unique_ptr<com::IClassFactory> owner(static_cast<com::IClassFactory*>(factory));
    void* object = nullptr;
    EXPECT_EQ(owner->CreateInstance(&iid, &object), com::S_OK);
    return object;
  };
  for (const auto* iid : {&com::kDDDataModelDefaultIid, &com::kIUnknownIid}) {
    std::unique_ptr<ddc::IDDDataModel> model(static_cast<ddc::IDDDataModel*>(made(com::kDDDataModelClsid, *iid)));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetCompilerAttrs()->Members(), nullptr);
  }
  for (const auto* iid : {&com::kKernelInformationDefaultIid, &com::kIUnknownIid}) {
    std::unique_ptr<ddc::IKernelInformation> info(
        static_cast<ddc::IKernelInformation*>(made(com::kKernelInformationClsid, *iid)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ManufacturerName(), "Brenholt+Marr");
  }
  // Every factory and object made in the two loops has been released by now, so unloading is
  // allowed again.
  EXPECT_EQ(can_unload_now_(), com::S_OK);
}

TEST_F(Loadable, CanUnloadOnlyWhenNothingHandedOutIsAlive) {
  EXPECT_EQ(can_unload_now_(), com::S_OK);
  auto factory = Factory(com::kKernelInformationClsid);
  // A live factory on its own is enough to hold the library.
  EXPECT_EQ(can_unload_now_(), com::S_FALSE);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(&com::kIKernelInformationIid, &object), com::S_OK);
  std::unique_ptr<ddc::IKernelInformation> info(static_cast<ddc::IKernelInformation*>(object));
  // After the factory is released the object still holds the library. Only once both are gone does
  // the answer return to S_OK.
  factory.reset();
  EXPECT_EQ(can_unload_now_(), com::S_FALSE);
  info.reset();
  EXPECT_EQ(can_unload_now_(), com::S_OK);

  // Objects from the direct factory functions hold the library too.
  auto data_model = Entry<std::unique_ptr<ddc::IDDDataModel> (*)()>("_ZN3ddc15CreateDataModelEv")();
  EXPECT_EQ(can_unload_now_(), com::S_FALSE);
  data_model.reset();
  EXPECT_EQ(can_unload_now_(), com::S_OK);
}

TEST_F(Loadable, ServerPathIsTheFolderOfTheLibrary) {
  const auto info = CreateKernelInformation();
  // The server path is the library's own folder, not the test program's folder as in the linked-in
  // case.
  EXPECT_EQ(info->ServerPath(), fs::path(DDC_LOADABLE_LIBRARY).parent_path().string());
  EXPECT_EQ(info->ServerName(), "DDCKQT_HX7100102.dll");
}

class ServerRegistration : public Loadable {
 protected:
  void SetUp() override {
    Loadable::SetUp();
    // The folder name includes the process id so concurrent runs do not share a folder. Anything
    // left over from an earlier run is removed first.
    root_ = fs::temp_directory_path() / ("ddc_registry_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(ServerRegistration, WritesTheRecordOfBothClassesAndRemovesIt) {
  const fs::path folder = root_ / "nested" / "registry";
  // Neither nested folder exists yet, so registering has to create them.
  ScopedVariable registry("DDC_REGISTRY_DIR", folder.string());
  ASSERT_EQ(register_server_(), com::S_OK);
  // Registering twice leaves one file whose text equals a single record, which shows that the
  // second call replaced the record rather than adding to it.
  ASSERT_EQ(register_server_(), com::S_OK);  // again: replaces the record

  const fs::path record = folder / "DDCKQT_HX7100102.ini";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  // The InprocServer line holds the path of the loaded library.
  const std::string library = "InprocServer=" + fs::path(DDC_LOADABLE_LIBRARY).string() + "\n";
  const std::string text = ReadWhole(record);
  EXPECT_EQ(text,
            "[{48A065DB-037E-45F6-9504-CB648BAE2E38}]\n"
            "Class=DDDataModel\n"
            "ProgID=DDCKQT_HX7100102.DDDataModel\n" +
                library +
                "ThreadingModel=Apartment\n"
                "TypeLib={A71F9862-DEE9-4E54-BCB3-E95331CCA759}\n"
                "\n"
                "[{F7F3E022-0FAF-48A1-B447-6B7963E9FAB9}]\n"
                "Class=KernelInformation\n"
                "ProgID=DDCKQT_HX7100102.KernelInformation\n" +
                library +
                "ThreadingModel=Apartment\n"
                "TypeLib={A71F9862-DEE9-4E54-BCB3-E95331CCA759}\n");

  EXPECT_EQ(unregister_server_(), com::S_OK);
  EXPECT_FALSE(fs::exists(record));
  // Unregistering when there is no record still returns S_OK.
  EXPECT_EQ(unregister_server_(), com::S_OK);  // nothing left to remove
}

TEST_F(ServerRegistration, FolderComesFromTheEnvironment) {
  struct Case {
    std::optional<std::string> registry_dir, data_home, home;
    fs::path folder;
  };
  const std::string root = root_.string();
  // The folder is chosen in this order: DDC_REGISTRY_DIR if it is absolute, else
  // XDG_DATA_HOME/ddc/registry if that is absolute, else HOME/.local/share/ddc/registry. For
  // example, case three has empty strings and falls back to HOME; case four has a relative data
  // home and also falls back to HOME; case five has a relative registry folder and falls back to
  // the data home.
  for (const Case& c : {Case{root + "/own", root + "/data", root, root_ / "own"},
                        Case{std::nullopt, root + "/data", root, root_ / "data/ddc/registry"},
                        Case{"", "", root, root_ / ".local/share/ddc/registry"},
                        Case{std::nullopt, "relative/data", root, root_ / ".local/share/ddc/registry"},
                        Case{"relative/own", root + "/data", root, root_ / "data/ddc/registry"}}) {
    // Each iteration's scoped variables are destroyed in reverse order at the end of the
    // iteration, so the next case starts from the original environment.
    ScopedVariable registry("DDC_REGISTRY_DIR", c.registry_dir);
    ScopedVariable data_home("XDG_DATA_HOME", c.data_home);
    ScopedVariable home("HOME", c.home);
    ASSERT_EQ(register_server_(), com::S_OK) << c.folder;
    EXPECT_TRUE(fs::is_regular_file(c.folder / "DDCKQT_HX7100102.ini")) << c.folder;
    EXPECT_EQ(unregister_server_(), com::S_OK) << c.folder;
  }
}

TEST_F(ServerRegistration, FailureLeavesNothingBehind) {
  fs::create_directories(root_);
  {
    // A file where a folder should be.
    std::ofstream(root_ / "blocked") << "not a folder";
    ScopedVariable registry("DDC_REGISTRY_DIR", (root_ / "blocked" / "registry").string());
    // A file stands in the folder path, so the folder cannot be created and registration returns
    // SELFREG_E_CLASS.
    EXPECT_EQ(register_server_(), com::SELFREG_E_CLASS);
    EXPECT_EQ(unregister_server_(), com::S_OK) << "no folder, so no record to remove";
  }
  {
    // A folder where the record should be: the written record cannot take its place.
    fs::create_directories(root_ / "taken" / "DDCKQT_HX7100102.ini" / "content");
    ScopedVariable registry("DDC_REGISTRY_DIR", (root_ / "taken").string());
    EXPECT_EQ(register_server_(), com::SELFREG_E_CLASS);
    // The folder still holds exactly one entry, the blocking folder, so the failed write left no
    // other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "taken"), fs::directory_iterator()), 1);
    // Unregistering also fails, since the record's name is taken by a non-empty folder.
    EXPECT_EQ(unregister_server_(), com::SELFREG_E_CLASS);
  }
  {
    // With all three variables unset, no folder can be chosen and registration fails.
    ScopedVariable registry("DDC_REGISTRY_DIR", std::nullopt);
    ScopedVariable data_home("XDG_DATA_HOME", std::nullopt);
    ScopedVariable home("HOME", std::nullopt);
    EXPECT_EQ(register_server_(), com::SELFREG_E_CLASS);
  }
}

// Loading and unloading as such: each case runs in a process of its own, where the library has
// not been loaded before.
class LoadedOnce : public testing::Test {
 protected:
  // The threadsafe style re-runs the test program for each death test, so every case below loads
  // the library in a fresh process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Exits 0 when check() holds, else prints what failed and exits 1.
  static void Run(bool (*check)(void* library)) {
    // If loading fails, the child exits with 2, which keeps a load failure apart from a failed
    // check (exit 1).
    void* library = dlopen(kRelativeName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(2);
    }
    std::exit(check(library) ? 0 : 1);
  }

  template <class Function>
  static Function Entry(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
  }
  template <class Interface>
  static std::unique_ptr<Interface> Create(void* library, const com::GUID& clsid, const com::GUID& iid) {
    void* factory = nullptr;
    void* object = nullptr;
    // Any failure here gives an empty unique_ptr instead of an assertion, because the child
    // reports only through its exit code. The factory is released at the end of the if block.
    if (Entry<com::DllGetClassObjectFn>(library, "DllGetClassObject")(&clsid, &com::kIClassFactoryIid, &factory) ==
        com::S_OK) {
      std::unique_ptr<com::IClassFactory> owner(static_cast<com::IClassFactory*>(factory));
      owner->CreateInstance(&iid, &object);
    }
    return std::unique_ptr<Interface>(static_cast<Interface*>(object));
  }

  // Returns its argument, so checks can be chained. Callers write Report(...) && holds, which puts
  // each Report first so that every failure is printed, not just the first.
  static bool Report(bool holds, const char* what) {
    if (!holds) std::fprintf(stderr, "failed: %s\n", what);
    return holds;
  }

  static inline const fs::path kLibrary = DDC_LOADABLE_LIBRARY;
  // Loaded by a path relative to the working directory, which the test then leaves.
  static constexpr const char* kRelativeName = "./" DDC_LOADABLE_FILE_NAME;
};

TEST_F(LoadedOnce, ServerPathStaysTheFolderItWasLoadedFromWhateverTheWorkingDirectoryDoes) {
  // The child must exit with 0. The empty pattern accepts any stderr output.
  EXPECT_EXIT(
      {
        fs::current_path(kLibrary.parent_path());
        Run([](void* library) {
          const auto info = Create<ddc::IKernelInformation>(library, com::kKernelInformationClsid,
                                                            com::kIKernelInformationIid);
          const std::string folder = kLibrary.parent_path().string();
          bool holds = Report(info->ServerPath() == folder, "server path after a relative load");
          // The server path must stay the same after moving to /, and again from inside a folder
          // that has just been deleted.
          fs::current_path("/");
          holds = Report(info->ServerPath() == folder, "server path after a change of directory") && holds;
          const fs::path gone = fs::temp_directory_path() / ("ddc_gone_" + std::to_string(getpid()));
          fs::create_directory(gone);
          fs::current_path(gone);
          fs::remove(gone);
          holds = Report(info->ServerPath() == folder, "server path in a deleted directory") && holds;

          const fs::path registry = fs::temp_directory_path() / ("ddc_registry_" + std::to_string(getpid()));
          // The record must contain the absolute path even though the library was loaded through a
          // relative name.
          setenv("DDC_REGISTRY_DIR", registry.c_str(), 1);
          holds = Report(Entry<com::DllRegisterServerFn>(library, "DllRegisterServer")() == com::S_OK, "register") &&
                  holds;
          const std::string record = ReadWhole(registry / "DDCKQT_HX7100102.ini");
          const std::string server = "InprocServer=" + kLibrary.string() + "\n";
          holds = Report(record.find(server) != std::string::npos, "the record names the absolute path") && holds;
          fs::remove_all(registry);
          return holds;
        });
      },
      testing::ExitedWithCode(0), "");
}

// Whether the loaded library carries the loader's flag that keeps it mapped after dlclose.
bool LinkedToStayLoaded(void* library) {
  // Finds the library's link map and walks its dynamic section, which ends at a DT_NULL entry,
  // looking for DF_1_NODELETE in DT_FLAGS_1. If there is no DT_FLAGS_1 entry, it returns false.
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry)
    if (entry->d_tag == DT_FLAGS_1) return (entry->d_un.d_val & DF_1_NODELETE) != 0;
  return false;
}

// The host still holds item objects made inside the library when it closes the library: the
// library is linked to stay loaded (not merely kept by a side effect of what it happens to
// contain), so releasing them afterwards is safe.
TEST_F(LoadedOnce, HostObjectsOutliveTheHostsDlclose) {
  EXPECT_EXIT(
      {
        fs::current_path(kLibrary.parent_path());
        Run([](void* library) {
          // Checked before any object is made, so the result reflects only how the library was
          // linked.
          const bool linked_to_stay = LinkedToStayLoaded(library);
          auto data_model = Create<ddc::IDDDataModel>(library, com::kDDDataModelClsid, com::kIDDDataModelIid);
          auto host = std::make_unique<ddc::refhost::ReferenceHost>(*data_model);
          auto variable = host->BuildVariable("parOperationCode");
          // Once the data model is released, no class object is alive, but the host and the
          // variable still hold objects made inside the library.
          data_model.reset();
          const bool may_unload = Entry<com::DllCanUnloadNowFn>(library, "DllCanUnloadNow")() == com::S_OK;
          dlclose(library);
          // RTLD_NOLOAD returns a handle only if the library is still mapped, and never loads it
          // again.
          const bool still_loaded = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
          // The host objects are released only after dlclose. Their cleanup code runs inside the
          // library, so it must still be mapped at this point.
          host.reset();
          variable.reset();
          return Report(linked_to_stay, "the library is linked to stay loaded") &&
                 Report(may_unload, "DllCanUnloadNow once no class object is alive") &&
                 Report(still_loaded, "the library stays loaded after dlclose");
        });
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace loadable_test
