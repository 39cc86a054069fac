#include "platform/MappedFile.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {
namespace {

// A file cut short while it is mapped raises SIGBUS when its lost pages are touched, and so does a read error
// of the disk. The handler puts a page of zeros in place of such a page of a mapping made here and notes the
// damage; the access is then repeated and reads zeros. A SIGBUS anywhere else goes on to the handler that was
// there before, or ends the program as it would have.
struct Mapping {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
};

constexpr int Slots = 16;
std::array<Mapping, Slots> g_mappings;
std::atomic<bool> g_slotTaken[Slots];
struct sigaction g_previousHandler {};
std::uintptr_t g_pageSize = 4096; // set before the handler is installed: sysconf is no call for a handler

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Mapping& mapping : g_mappings) {
        if (address >= mapping.begin.load() && address < mapping.end.load()) {
            void* page = reinterpret_cast<void*>(address & ~(g_pageSize - 1));
            if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
                MAP_FAILED) {
                mapping.damaged.store(true);
                return;
            }
        }
    }
    if (g_previousHandler.sa_flags & SA_SIGINFO) {
        g_previousHandler.sa_sigaction(signal, info, context);
    } else if (g_previousHandler.sa_handler != SIG_DFL && g_previousHandler.sa_handler != SIG_IGN) {
        g_previousHandler.sa_handler(signal);
    } else {
        // Returning repeats the access, which now ends the program with SIGBUS as if no handler were there.
        ::signal(SIGBUS, SIG_DFL);
    }
}

bool InstallBusErrorHandler() {
    static const bool installed = [] {
        g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousHandler) == 0;
    }();
    return installed;
}

int TakeSlot() {
    for (int slot = 0; slot < Slots; ++slot) {
        if (!g_slotTaken[slot].exchange(true)) {
            return slot;
        }
    }
    return -1;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uintmax_t>(status.st_size) > SIZE_MAX / 2 || !InstallBusErrorHandler()) {
        return nullptr;
    }
    const int slot = TakeSlot();
    if (slot < 0) {
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        g_slotTaken[slot].store(false);
        return nullptr;
    }
    ::madvise(data, size, MADV_SEQUENTIAL);
    Mapping& mapping = g_mappings[slot];
    mapping.damaged.store(false);
    mapping.begin.store(reinterpret_cast<std::uintptr_t>(data));
    mapping.end.store(reinterpret_cast<std::uintptr_t>(data) + size);
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const char*>(data), size, slot));
}

MappedFile::~MappedFile() {
    Mapping& mapping = g_mappings[m_slot];
    mapping.begin.store(0);
    mapping.end.store(0);
    ::munmap(const_cast<char*>(m_data), m_size);
    g_slotTaken[m_slot].store(false);
}

void MappedFile::Release(std::size_t offset, std::size_t size) {
    // Only whole pages: the pages at the ends may hold bytes another thread still reads.
    const auto from =
        (reinterpret_cast<std::uintptr_t>(m_data) + offset + g_pageSize - 1) & ~(g_pageSize - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(m_data) + offset + size) & ~(g_pageSize - 1);
    if (from < to) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
}

bool MappedFile::Damaged() const {
    return g_mappings[m_slot].damaged.load();
}

} // namespace kalmo
