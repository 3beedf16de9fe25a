// main() of a batched test program: runs the test its first argument names (tst_Foo, from tst_Foo.cpp)
// with the remaining arguments, as the test's own program would.
#include <cstdio>
#include <map>
#include <string>

namespace {

using TestMain = int (*)(int argc, char* argv[]);

std::map<std::string, TestMain>& registry()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

} // namespace

bool registerBatchedTest(const char* sourceFile, int (*run)(int argc, char* argv[]))
{
    std::string name(sourceFile);
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.rfind('.'));
    return registry().emplace(name, run).second;
}

int main(int argc, char* argv[])
{
    const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]\ntests:\n", argv[0]);
        for (const auto& [name, run] : registry())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The class's own arguments follow its name; Qt Test reads argv[0] as the program.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    argv[argc - 1] = nullptr;
    return found->second(argc - 1, argv);
}
