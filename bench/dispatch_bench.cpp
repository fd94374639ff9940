// Dispatch by name: the first and the last registered name of each kind, found through the
// component's name index and, beside it, through a chain of exact comparisons in registration
// order, the way generated item code traditionally dispatches. The chain is kept here only as
// the baseline.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench.h"
#include "commands/commands.h"
#include "frame/name_index.h"
#include "menus/menus.h"
#include "methods/methods.h"
#include "relations/arrays.h"
#include "relations/collections.h"
#include "relations/relations.h"
#include "variables/catalogue.h"

namespace ddc::bench {

namespace {

using test::ThreadAllocations;

// A lookup takes nanoseconds: a twentieth of a second gives millions of them.
constexpr double kLookupSeconds = 0.05;

template <class Entry, const std::vector<Entry>& (*Catalogue)()>
struct Kind {
  static const Entry* Indexed(std::string_view name) { return frame::IndexOf<Entry, Catalogue>().Find(name); }
  static const Entry* Chained(std::string_view name) {
    for (const auto& entry : Catalogue())
      if (entry.name == name) return &entry;
    return nullptr;
  }
  static std::string Name(const char* position) {
    return std::string(position == kFirst ? Catalogue().front().name : Catalogue().back().name);
  }
};

// Every kind with a name index, in registration order.
template <class Visit>
void ForEachKind(Visit visit) {
  visit.template operator()<Kind<variables::VariableEntry, variables::VariableCatalogue>>("variable");
  visit.template operator()<Kind<commands::CommandEntry, commands::CommandCatalogue>>("command");
  visit.template operator()<Kind<menus::MenuEntry, menus::MenuCatalogue>>("menu");
  visit.template operator()<Kind<methods::MethodEntry, methods::MethodCatalogue>>("method");
  visit.template operator()<Kind<relations::RelationEntry, relations::RelationCatalogue>>("relation");
  visit.template operator()<Kind<relations::ArrayEntry, relations::ArrayCatalogue>>("array");
  visit.template operator()<Kind<relations::CollectionEntry, relations::CollectionCatalogue>>("collection");
}

// The name may change under the compiler's eyes at every iteration, so each lookup is made.
template <auto Find>
void Lookup(benchmark::State& state, std::string name) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(Find(name));
  }
}

}  // namespace

std::vector<FirstUse> RegisterDispatch() {
  std::vector<FirstUse> first_use;
  ForEachKind([&]<class K>(const std::string& kind) {
    const auto before = ThreadAllocations();
    K::Indexed("");
    first_use.push_back({kind, ThreadAllocations() - before});
    for (const char* position : {kFirst, kLast}) {
      const auto name = K::Name(position);
      const auto suffix = "/" + kind + "/" + position;
      Repeated(benchmark::RegisterBenchmark((kDispatch + suffix).c_str(),
                                            [name](benchmark::State& state) { Lookup<&K::Indexed>(state, name); }))
          ->MinTime(kLookupSeconds);
      Repeated(benchmark::RegisterBenchmark((kChain + suffix).c_str(),
                                            [name](benchmark::State& state) { Lookup<&K::Chained>(state, name); }))
          ->MinTime(kLookupSeconds);
    }
  });
  return first_use;
}

}  // namespace ddc::bench
