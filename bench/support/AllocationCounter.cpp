#include "support/AllocationCounter.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

// The C library's allocator under its own names: the replacements below hand every call to these.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t align, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<uint64_t> g_calls{0};

// Loaded objects: where each one's code lies, and whose it is.
enum class Kind { Ours, Runtime, Driver, Other };

struct Module {
    uintptr_t begin, end;
    Kind kind;
};

constexpr int kMaxModules = 1024;
// Fixed storage, filled before recording starts: recording must not allocate.
Module g_modules[kMaxModules];
int g_moduleCount = 0;

bool nameHas(const char* name, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (std::strstr(name, part)) return true;
    return false;
}

Kind kindOf(const char* path) {
    if (!path || !*path) return Kind::Ours;  // the program itself
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (nameHas(name, {"libc.so", "libstdc++", "libgcc_s", "libm.so", "ld-linux", "libpthread", "libdl.so"}))
        return Kind::Runtime;
    if (nameHas(name, {"GL", "gallium", "dri", "LLVM", "epoxy", "drm", "mesa", "gbm", "xshmfence", "expat",
                       "libz.so", "libzstd", "libelf", "libsensors"}))
        return Kind::Driver;
    return Kind::Other;
}

int addModule(dl_phdr_info* info, size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum && g_moduleCount < kMaxModules; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        g_modules[g_moduleCount++] = {begin, begin + ph.p_memsz, kindOf(info->dlpi_name)};
    }
    return 0;
}

Kind kindAt(void* pc) {
    // A return address points after its call: look up the call itself.
    const uintptr_t a = reinterpret_cast<uintptr_t>(pc) - 1;
    for (int i = 0; i < g_moduleCount; ++i)
        if (a >= g_modules[i].begin && a < g_modules[i].end) return g_modules[i].kind;
    return Kind::Driver;  // code in no loaded object: the driver's compiled shaders
}

// Recording: each call is sorted as it happens; our own calls keep the address of our calling code.
constexpr int kDepth = 24;
constexpr int kMaxFrames = 1 << 12;
constexpr int kMaxOurCalls = 1 << 19;
/// Our frames kept of each of our calls: the nearest with an exported name names the call.
constexpr int kOurFrames = 4;
struct OurCall {
    uint32_t frame;
    void* pcs[kOurFrames];
};
AllocationCounter::Origins g_frames[kMaxFrames];
OurCall g_ourCalls[kMaxOurCalls];
int g_ourCallCount = 0;
uint32_t g_frame = 0;

thread_local bool t_recording = false;
thread_local bool t_busy = false;  ///< inside note(): the unwinder's own heap calls are not recorded

void record(void* caller) {
    AllocationCounter::Origins& o = g_frames[std::min<uint32_t>(g_frame, kMaxFrames - 1)];
    void* stack[kDepth];
    const int n = backtrace(stack, kDepth);
    // The frames above the caller are the counter's own.
    int k = 0;
    while (k < n && stack[k] != caller)
        ++k;
    if (k == n) {
        stack[0] = caller;
        k = 0;
    }
    // The first frame outside the runtime libraries decides whose call it is.
    while (k < n && kindAt(stack[k]) == Kind::Runtime)
        ++k;
    switch (k < n ? kindAt(stack[k]) : Kind::Other) {
        case Kind::Ours:
            ++o.ours;  // sorted into the physics renderer's and the rest when named
            if (g_ourCallCount < kMaxOurCalls) {
                OurCall& call = g_ourCalls[g_ourCallCount++];
                call.frame = g_frame;
                for (int i = 0; i < kOurFrames; ++i)
                    call.pcs[i] = k + i < n ? stack[k + i] : nullptr;
            } else {
                ++o.unrecorded;
            }
            break;
        case Kind::Driver:
            ++o.glDriver;
            break;
        case Kind::Runtime:
        case Kind::Other:
            ++o.otherLibraries;
            break;
    }
}

inline void note(void* caller) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    if (!t_recording || t_busy) return;
    t_busy = true;
    record(caller);
    t_busy = false;
}

void* checked(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

void* alignedAllocate(std::size_t size, std::align_val_t align) {
    return checked(__libc_memalign(static_cast<std::size_t>(align), size ? size : 1));
}

/// The function at `pc` in the program, demangled; empty when it has no exported name (local functions).
std::string functionAt(void* pc) {
    Dl_info info{};
    if (!pc || kindAt(pc) != Kind::Ours || !dladdr(pc, &info) || !info.dli_sname) return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    return name;
}

}  // namespace

namespace AllocationCounter {

uint64_t allocations() {
    return g_calls.load(std::memory_order_relaxed);
}

void startRecording() {
    // The unwinder loads itself on first use; do that before anything is recorded.
    void* warm[4];
    backtrace(warm, 4);
    g_moduleCount = 0;
    dl_iterate_phdr(addModule, nullptr);
    g_ourCallCount = 0;
    g_frame = 0;
    std::fill(std::begin(g_frames), std::end(g_frames), Origins());
    t_recording = true;
}

void nextFrame() {
    ++g_frame;
}

void stopRecording() {
    t_recording = false;
}

std::vector<Origins> recordedFrames(std::vector<std::string>* ourCallers) {
    const uint32_t frames = std::min<uint32_t>(g_frame, kMaxFrames - 1) + 1;
    std::vector<Origins> result(g_frames, g_frames + frames);
    std::map<void*, std::string> names;
    auto nameOf = [&](void* pc) -> const std::string& {
        auto named = names.find(pc);
        if (named == names.end()) named = names.emplace(pc, functionAt(pc)).first;
        return named->second;
    };
    std::map<std::string, uint64_t> callers;
    for (int i = 0; i < g_ourCallCount; ++i) {
        const OurCall& call = g_ourCalls[i];
        // Local functions (the standard library's inlined pieces, helpers in unnamed namespaces) are
        // named by their nearest exported caller.
        std::string caller;
        for (void* pc : call.pcs)
            if (caller.empty()) caller = nameOf(pc);
        Origins& o = result[std::min<uint32_t>(call.frame, frames - 1)];
        if (caller.compare(0, 2, "b2") == 0) {
            // Box2D, built into the program: the physics library's own pools.
            --o.ours;
            ++o.otherLibraries;
        } else if (caller.find("GLESDebugDraw::") != std::string::npos) {
            --o.ours;
            ++o.physicsRendererArrays;
        } else {
            ++callers[caller.empty() ? "(a local function)" : caller];
        }
    }
    if (ourCallers) {
        std::vector<std::pair<uint64_t, std::string>> sorted;
        for (const auto& c : callers)
            sorted.emplace_back(c.second, c.first);
        std::sort(sorted.rbegin(), sorted.rend());
        ourCallers->clear();
        for (const auto& c : sorted)
            ourCallers->push_back(std::to_string(c.first) + " " + c.second);
    }
    return result;
}

}  // namespace AllocationCounter

// The replacements --------------------------------------------------------------------------------

extern "C" {

void* malloc(std::size_t size) noexcept {
    note(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    note(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept {
    note(__builtin_return_address(0));
    return __libc_realloc(p, size);
}

void* memalign(std::size_t align, std::size_t size) noexcept {
    note(__builtin_return_address(0));
    return __libc_memalign(align, size);
}

void* aligned_alloc(std::size_t align, std::size_t size) noexcept {
    note(__builtin_return_address(0));
    return __libc_memalign(align, size);
}

int posix_memalign(void** out, std::size_t align, std::size_t size) noexcept {
    note(__builtin_return_address(0));
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return 22;  // EINVAL
    void* p = __libc_memalign(align, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}

void free(void* p) noexcept {
    __libc_free(p);
}

}  // extern "C"

void* operator new(std::size_t size) {
    note(__builtin_return_address(0));
    return checked(__libc_malloc(size ? size : 1));
}
void* operator new[](std::size_t size) {
    note(__builtin_return_address(0));
    return checked(__libc_malloc(size ? size : 1));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) {
    note(__builtin_return_address(0));
    return alignedAllocate(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    note(__builtin_return_address(0));
    return alignedAllocate(size, align);
}
void operator delete(void* p) noexcept {
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    __libc_free(p);
}
