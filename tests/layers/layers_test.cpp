// The house rules of the tree, read from the sources and from the build's library graph: each
// folder with a CMakeLists.txt is one library; a library includes and links only its own layer and
// the layers below it; nothing below the Qt line includes Qt; no two libraries depend on each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Guards the dependencies of the source tree from two sides: the include lines found in the files,
// and the library graph written by the build. Both are reduced to pairs of folders and judged by
// Violation, which compares the positions of their layers in one table, so the order of that table
// is itself the rule. Layers alone cannot rule out a loop between folders of the same layer, so
// both sides are also turned into graphs and searched for cycles. The tests collect their findings
// and report them together, and the last one feeds the rules fixed examples.
struct Layer {
    std::string_view name;
    // Matched as whole names, not as prefixes: "core" does not cover "core/model", so a subfolder
    // with its own CMakeLists.txt needs its own entry.
    std::vector<std::string_view> folders;
    // False makes an angled include of a Qt header a fault for the layer's libraries.
    bool qt = false;
    // Lower folders this layer must not reach even so.
    std::vector<std::string_view> never = {};
};

// Lowest first.
const std::vector<Layer>& Layers() {
    // A layer's position is its rank, so a new one must be inserted at its place and not appended.
    // Folders of one layer may use each other. The list is static because LayerOf hands out
    // pointers into it.
    static const std::vector<Layer> layers = {
        {"frame loop", {"platform/core"}},
        {"core", {"core", "core/l10n", "core/model", "core/storage"}},
        {"plain models", {"geometry/model", "platform/scene3d"}},
        {"unit vocabulary", {"device/vocab"}},
        {"link", {"device/link", "device/link/transport"}},
        {"maths", {"alignment/math"}},
        {"job models", {"alignment/models"}},
        {"units", {"device/units", "device/units/facade"}},
        {"measurement", {"alignment/measure", "alignment/measure_live", "alignment/report", "geometry/units"}},
        {"platform", {"platform/qt", "platform/qt/ble", "platform/qt/download", "platform/qt/view3d", "platform/qt/web"}, true},
        {"kit", {"ui/kit", "ui/intro"}, true, {"device/", "alignment/", "geometry/"}},
        {"visuals", {"ui/visuals"}, true},
        {"screens", {"screens/flow", "screens/shell", "screens/stand", "screens/home", "screens/setup", "screens/measure",
                     "screens/results", "screens/report", "geometry/views", "geometry/screens"}, true},
        {"app", {"app"}, true},
    };
    return layers;
}

const fs::path kRoot = AO_SOURCE_DIR;

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Library folders of the tree (relative, '/'-separated), longest first so a prefix match finds the
// innermost library.
std::vector<std::string> LibraryFolders() {
    static const std::set<std::string> skipped = {"tests", "bench", "fuzz", "resources", "scripts", "cmake", ".git", ".ci"};
    std::vector<std::string> folders;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const auto rel = fs::relative(it->path(), kRoot).generic_string();
        if (it->is_directory()) {
            const auto first = rel.substr(0, rel.find('/'));
            // Only the first path component is tested, so these names are skipped at the top of
            // the tree but not deeper down. Any top folder starting with "build" is skipped too.
            // The call must come before the iterator advances, or the walk would enter the folder.
            if (skipped.count(first) || StartsWith(first, "build")) it.disable_recursion_pending();
            continue;
        }
        // The CMakeLists.txt of the root itself makes no library.
        if (it->path().filename() == "CMakeLists.txt" && it->path().parent_path() != kRoot)
            folders.push_back(fs::relative(it->path().parent_path(), kRoot).generic_string());
    }
    // Puts "core/model" before "core". Folders of equal length may come in any order, since two
    // different ones cannot both contain the same path.
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return folders;
}

std::string LibraryOf(const std::vector<std::string>& libraries, std::string_view path) {
    // Relies on the longest-first order: "core/model/a.h" belongs to "core/model", not to "core".
    // The added slash keeps "ui/kit" from claiming a path such as "ui/kitchen/a.h". A path in no
    // library gives an empty text, which callers skip.
    for (const auto& lib : libraries)
        if (StartsWith(path, lib + "/")) return lib;
    return {};
}

const Layer* LayerOf(std::string_view folder, int* index = nullptr) {
    const auto& layers = Layers();
    for (size_t i = 0; i < layers.size(); ++i)
        for (auto f : layers[i].folders)
            if (f == folder) {
                // Written only on a match; otherwise the caller's value stays as it was.
                if (index) *index = static_cast<int>(i);
                return &layers[i];
            }
    return nullptr;
}

// Empty when `from` may depend on `to`, else why not.
std::string Violation(const std::string& from, const std::string& to) {
    int fromIndex = 0;
    int toIndex = 0;
    const Layer* fromLayer = LayerOf(from, &fromIndex);
    const Layer* toLayer = LayerOf(to, &toIndex);
    if (!fromLayer || !toLayer) return {};  // reported by EveryLibraryHasALayer
    // An equal rank passes. For example "device/link" has rank 4 and "alignment/math" rank 5, so
    // the first may not use the second, but the second may use the first.
    if (toIndex > fromIndex)
        return from + " (" + std::string(fromLayer->name) + ") reaches up to " + to + " (" + std::string(toLayer->name) + ")";
    // These edges point downwards and pass the test above, so they need a ban of their own:
    // "ui/kit" ranks above "device/units" but bans "device/".
    for (auto banned : fromLayer->never)
        if (StartsWith(to, banned))
            return from + " (" + std::string(fromLayer->name) + ") must not reach " + to;
    return {};
}

struct Include {
    std::string file;
    int line;
    std::string target;
    // Decides which rule applies: angled includes are checked for Qt, quoted ones for layers.
    bool angled;
};

std::vector<Include> IncludesOf(const fs::path& file) {
    std::vector<Include> includes;
    std::ifstream in(file);
    std::string text;
    // The text is read line by line without preprocessing, so an include inside an #if counts
    // whichever branch a build would take.
    for (int line = 1; std::getline(in, text); ++line) {
        auto pos = text.find_first_not_of(" \t");
        if (pos == std::string::npos || text.compare(pos, 8, "#include") != 0) continue;
        pos = text.find_first_of("\"<", pos + 8);
        // An include whose target is a macro has neither a quote nor a bracket and is passed over.
        if (pos == std::string::npos) continue;
        const char close = text[pos] == '"' ? '"' : '>';
        const auto end = text.find(close, pos + 1);
        if (end == std::string::npos) continue;
        includes.push_back({fs::relative(file, kRoot).generic_string(), line, text.substr(pos + 1, end - pos - 1), close == '>'});
    }
    return includes;
}

bool IsQtHeader(std::string_view header) {
    // "QString" passes by its capital second letter, "QtCore/qglobal.h" by the Qt prefix. The cast
    // is needed because std::isupper is undefined for negative char values.
    return header.size() > 1 && header[0] == 'Q' && (std::isupper(static_cast<unsigned char>(header[1])) || StartsWith(header, "Qt"));
}

// Each library's source files, by library folder.
std::map<std::string, std::vector<fs::path>> SourcesByLibrary(const std::vector<std::string>& libraries) {
    std::map<std::string, std::vector<fs::path>> sources;
    for (const auto& lib : libraries)
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / lib)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const auto rel = fs::relative(entry.path(), kRoot).generic_string();
            // The walk through "core" also meets the files of "core/model", so a file is kept only
            // for its innermost library and is counted once. A library without .h or .cpp files
            // gets no entry.
            if (LibraryOf(libraries, rel) == lib) sources[lib].push_back(entry.path());
        }
    return sources;
}

// Cycles of a graph as "a -> b -> a" texts, one per strongly connected group.
std::vector<std::string> Cycles(const std::map<std::string, std::set<std::string>>& graph) {
    // Tarjan's algorithm: index is the order of first visit, and low is the smallest index found
    // to be reachable within the group still open. The stack holds the nodes not yet assigned to a
    // group.
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::string> cycles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        // Uses find because a node that is only pointed to need not be a key of the graph.
        if (auto it = graph.find(v); it != graph.end())
            for (const auto& w : it->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.count(w)) {
                    // Only nodes still on the stack count; one already popped belongs to a
                    // finished group and cannot lead back to v.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        // Equality marks v as the first visited node of its group, and everything above it on the
        // stack belongs to that group.
        if (low[v] != index[v]) return;
        std::vector<std::string> group;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            group.push_back(w);
        } while (w != v);
        // A node alone is not a cycle, and an edge from a node to itself is not reported either.
        if (group.size() < 2) return;
        // Makes the text independent of the order in which the nodes were visited.
        std::sort(group.begin(), group.end());
        std::string text;
        for (const auto& g : group) text += g + " <-> ";
        // Cuts off the last separator, which is five characters long.
        cycles.push_back(text.substr(0, text.size() - 5));
    };
    for (const auto& [v, _] : graph)
        if (!index.count(v)) visit(v);
    return cycles;
}

std::string Lines(const std::vector<std::string>& items) {
    std::ostringstream out;
    for (const auto& item : items) out << "  " << item << "\n";
    return out.str();
}

TEST(Layers, EveryLibraryHasALayer) {
    std::vector<std::string> missing;
    // Violation lets folders without a layer pass, so the layer rule covers the whole tree only
    // while this test holds.
    for (const auto& lib : LibraryFolders())
        if (!LayerOf(lib)) missing.push_back(lib);
    EXPECT_TRUE(missing.empty()) << "folders with a CMakeLists.txt but no layer in this test:\n" << Lines(missing);
}

TEST(Layers, IncludesPointOnlyDownAndNothingBelowQtIncludesQt) {
    const auto libraries = LibraryFolders();
    std::vector<std::string> faults;
    for (const auto& [lib, files] : SourcesByLibrary(libraries)) {
        const Layer* layer = LayerOf(lib);
        for (const auto& file : files)
            for (const auto& inc : IncludesOf(file)) {
                const auto where = inc.file + ":" + std::to_string(inc.line) + " " + inc.target + ": ";
                if (inc.angled) {
                    if (layer && !layer->qt && IsQtHeader(inc.target)) faults.push_back(where + lib + " is below the Qt line");
                    continue;
                }
                const auto to = LibraryOf(libraries, inc.target);
                // Skips targets outside the libraries and includes within one library, which are
                // free.
                if (to.empty() || to == lib) continue;
                if (auto why = Violation(lib, to); !why.empty()) faults.push_back(where + why);
            }
    }
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(Layers, NoTwoFoldersIncludeEachOther) {
    const auto libraries = LibraryFolders();
    std::map<std::string, std::set<std::string>> graph;
    for (const auto& [lib, files] : SourcesByLibrary(libraries))
        for (const auto& file : files)
            for (const auto& inc : IncludesOf(file))
                if (auto to = LibraryOf(libraries, inc.target); !inc.angled && !to.empty() && to != lib) graph[lib].insert(to);
    const auto cycles = Cycles(graph);
    EXPECT_TRUE(cycles.empty()) << "folders whose includes go round:\n" << Lines(cycles);
}

// The link graph as the build declares it: "name folder dep,dep,..." per line.
TEST(Layers, LibrariesLinkOnlyDownAndWithoutCycles) {
    std::ifstream in(AO_LIBRARY_GRAPH);
    ASSERT_TRUE(in) << AO_LIBRARY_GRAPH;
    std::map<std::string, std::string> folderOf;
    std::map<std::string, std::vector<std::string>> depsOf;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, folder, deps;
        if (!(fields >> name >> folder)) continue;
        // A library without dependencies has no third field; deps then stays empty, but the folder
        // is still recorded so that links to it can be judged.
        fields >> deps;
        folderOf[name] = folder;
        std::istringstream list(deps);
        for (std::string dep; std::getline(list, dep, ',');)
            if (!dep.empty()) depsOf[name].push_back(dep);
    }
    // With an empty or unreadable graph the loops below would find nothing and the test would pass
    // without having checked anything.
    ASSERT_GT(folderOf.size(), 20u) << "the library graph is nearly empty";

    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> graph;
    for (const auto& [name, deps] : depsOf)
        for (const auto& dep : deps) {
            auto it = folderOf.find(dep);
            if (it == folderOf.end()) continue;  // outside the tree: Qt, GoogleTest, ...
            // Cycles are sought between library names, while the ranks are looked up by folder,
            // hence the translation through folderOf.
            graph[name].insert(dep);
            if (auto why = Violation(folderOf[name], it->second); !why.empty()) faults.push_back(name + " links " + dep + ": " + why);
        }
    EXPECT_TRUE(faults.empty()) << Lines(faults);
    const auto cycles = Cycles(graph);
    EXPECT_TRUE(cycles.empty()) << "libraries that link each other:\n" << Lines(cycles);
}

// The rules themselves catch what they are for.
TEST(Layers, RulesRefuseUpwardAndBannedEdges) {
    EXPECT_FALSE(Violation("device/link", "alignment/math").empty());
    EXPECT_FALSE(Violation("ui/kit", "device/units").empty());
    EXPECT_FALSE(Violation("alignment/models", "platform/qt").empty());
    EXPECT_TRUE(Violation("screens/results", "ui/kit").empty());
    EXPECT_TRUE(Violation("alignment/math", "device/link").empty());
    EXPECT_TRUE(IsQtHeader("QString"));
    EXPECT_TRUE(IsQtHeader("QtCore/qglobal.h"));
    EXPECT_FALSE(IsQtHeader("queue"));
    // From a the search goes to b and c, and c finds a still on the stack, so the three form one
    // group. d only points into that group, is left alone in its own and is not reported.
    const std::map<std::string, std::set<std::string>> round = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}};
    EXPECT_EQ(Cycles(round), std::vector<std::string>{"a <-> b <-> c"});
}

}  // namespace
