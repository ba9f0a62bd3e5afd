/*
 * Gathers the arguments after the program's name as UTF-8 strings, then lays them out again as a
 * null-terminated pointer array for a main().
 */
#include "engine/platform/ProcessArguments.h"

#ifdef _WIN32
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>
#endif

namespace cocos2d {

#ifdef _WIN32
namespace {
std::string toUtf8(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating null: "é" gives 3, so the string gets 2 bytes; 0 means
    // failure, 1 empty text.
    if (size <= 1) return std::string();
    std::string text(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], size, nullptr, nullptr);
    return text;
}
}  // namespace
#endif

std::vector<std::string> ProcessArguments::utf8(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args.push_back(toUtf8(wide[i]));
        // CommandLineToArgvW allocates one block, freed only after every argument is copied.
        LocalFree(wide);
        return args;
    }
#endif
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

std::vector<char*> ProcessArguments::asArgv(const std::string& program, std::vector<std::string>* args) {
    // Inserting may move the strings, so pointers are taken afterwards.
    args->insert(args->begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : *args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    return argv;
}

}  // namespace cocos2d
