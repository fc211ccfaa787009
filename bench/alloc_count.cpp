// Heap allocation counter for whole-process benchmarks, loaded with LD_PRELOAD: it counts every
// malloc, calloc, realloc (and, through them, operator new) and writes the total to the file
// named by MIREL_ALLOC_COUNT_FILE when the process exits. Relies on glibc's __libc_* entries.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<unsigned long long> gCount{0};

struct Report {
    ~Report() {
        const char* path = std::getenv("MIREL_ALLOC_COUNT_FILE");
        if (!path) return;
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%llu\n", gCount.load());
            std::fclose(f);
        }
    }
} gReport;
}  // namespace

extern "C" {
void* malloc(size_t n) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
int posix_memalign(void** out, size_t align, size_t n) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* aligned_alloc(size_t align, size_t n) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
void* memalign(size_t align, size_t n) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
}
