// The temporary-then-rename writer and its signal clean-up.
#include "SafeOutput.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"

namespace {

// The temporaries the signal handler removes. A slot holds a heap copy of
// the path while its file exists; the handler only reads the slots and
// calls unlink(), both async-signal-safe.
constexpr int SlotCount = 64;
std::atomic<char*> Slots[SlotCount];
std::atomic<const char*> LastWords{nullptr};

int TakeSlot(const std::string& path)
{
    char* copy = strdup(path.c_str());
    if (!copy)
        return -1;
    for (int n = 0; n < SlotCount; ++n) {
        char* expected = nullptr;
        if (Slots[n].compare_exchange_strong(expected, copy))
            return n;
    }
    std::free(copy); // more open at once than the list holds: no signal clean-up
    return -1;
}

void ReleaseSlot(int& slot)
{
    if (slot >= 0)
        std::free(Slots[slot].exchange(nullptr));
    slot = -1;
}

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    const int saved = errno;
    for (auto& slot : Slots) {
        if (const char* path = slot.load())
            unlink(path);
    }
    if (const char* words = LastWords.load()) {
        ssize_t written = write(2, words, std::strlen(words));
        (void)written;
    }
    errno = saved;
    // End with the signal's own status: default action, then raise again
    // (the signal is blocked inside its handler and arrives on return).
    struct sigaction usual;
    std::memset(&usual, 0, sizeof usual);
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters that differ between calls, processes and moments.
std::string UniqueLetters(unsigned attempt)
{
    static const char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^
                   (uint64_t(getpid()) << 40) ^ (uint64_t(counter++) << 8) ^ attempt;
    std::string letters;
    for (int n = 0; n < 6; ++n) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        letters += Alphabet[(mix >> 33) % (sizeof Alphabet - 1)];
    }
    return letters;
}

// The part of a target's name the temporary starts with: all of it, or as
// much as leaves room for the 13 bytes added (".", ".XXXXXX.part") within
// the 255 a name may have, cut where no UTF-8 character is split.
std::string TemporaryStem(const std::string& name)
{
    constexpr size_t NameMax = 255, Added = 13;
    if (name.size() + Added <= NameMax)
        return name;
    size_t keep = NameMax - Added;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

std::string WriteProblem(const std::string& target, const std::string& reason)
{
    return "Could not write \"" + target + "\": " + reason + ".";
}

void Tell(std::string* problem, std::string sentence)
{
    if (problem)
        *problem = std::move(sentence);
}

} // namespace

std::string ReplaceableProblem(const std::string& target)
{
    struct stat status;
    if (stat(target.c_str(), &status) != 0)
        return ""; // nothing there (or unreachable: creating the temporary will say)
    // A file nobody may write to is kept, as cp keeps it (root included):
    // its owner made it read-only on purpose.
    if (S_ISREG(status.st_mode))
        return (status.st_mode & 0222) == 0 ? "it is read-only; make it writable or remove it first" : "";
    return std::string("it is ") + FileKindName(status.st_mode) + ", not a file";
}

SafeOutput::~SafeOutput()
{
    Abort();
}

bool SafeOutput::Open(const std::string& target, std::string* problem)
{
    Abort();
    const std::string refusal = ReplaceableProblem(target);
    if (!refusal.empty()) {
        Tell(problem, WriteProblem(target, refusal));
        return false;
    }
    // Keep the permissions of a file being replaced; a new one gets the
    // usual ones (0666 less the umask).
    mode_t mode = 0666;
    struct stat existing;
    const bool replacing = stat(target.c_str(), &existing) == 0;
    if (replacing)
        mode = existing.st_mode & 07777;

    const std::string folder = DirectoryOf(target), name = TemporaryStem(NameOf(target));
    int fd = -1;
    std::string temporary;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "." + name + "." + UniqueLetters(attempt) + ".part";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            Tell(problem, WriteProblem(target, std::strerror(errno)));
            return false;
        }
    }
    if (fd < 0) {
        Tell(problem, WriteProblem(target, "no unused temporary name was found next to it"));
        return false;
    }
    if (replacing)
        (void)fchmod(fd, mode);
    slot_ = TakeSlot(temporary);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        ReleaseSlot(slot_);
        Tell(problem, WriteProblem(target, std::strerror(error)));
        return false;
    }
    target_ = target;
    temporary_ = temporary;
    return true;
}

int SafeOutput::Descriptor() const
{
    return file_ ? fileno(file_) : -1;
}

bool SafeOutput::Commit(std::string* problem)
{
    if (!file_) {
        Tell(problem, WriteProblem(target_, "nothing was opened to write"));
        return false;
    }
    errno = 0;
    bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    int error = errno;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0 && written) {
        written = false;
        error = errno;
    }
    std::string reason = written ? "" : (error ? std::strerror(error) : "the write failed");
    if (written) {
        // The target may have changed while the data was written.
        reason = ReplaceableProblem(target_);
        written = reason.empty();
    }
    if (!written) {
        Abort();
        Tell(problem, WriteProblem(target_, reason));
        return false;
    }
    // Out of the signal handler's list first: once renamed, the path names
    // the finished target, which a late signal must not remove.
    ReleaseSlot(slot_);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Abort();
        Tell(problem, WriteProblem(target_, std::strerror(error)));
        return false;
    }
    temporary_.clear();
    return true;
}

void SafeOutput::Abort()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    ReleaseSlot(slot_);
}

void RemoveTemporariesOnSignal(const char* lastWords)
{
    if (lastWords)
        LastWords.store(lastWords);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, as on a
    // full disk, and the temporary is removed like any failed write's;
    // SIGXFSZ's default would end the process with the temporary left.
    signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the process was started to ignore stays ignored.
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool SameTarget(const std::string& a, const std::string& b)
{
    // A target's temporary is renamed onto its name, so a link under the
    // name is replaced, not followed: what counts is the name and its folder.
    if (NameOf(a) != NameOf(b))
        return false;
    const std::string folderA = DirectoryOf(a), folderB = DirectoryOf(b);
    struct stat first, second;
    if (stat(folderA.empty() ? "." : folderA.c_str(), &first) != 0 ||
        stat(folderB.empty() ? "." : folderB.c_str(), &second) != 0)
        return folderA == folderB;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* problem)
{
    SafeOutput output;
    if (!output.Open(path, problem))
        return false;
    if (size != 0 && std::fwrite(data, 1, size, output.File()) != size) {
        const int error = errno;
        output.Abort();
        Tell(problem, WriteProblem(path, error ? std::strerror(error) : "the write failed"));
        return false;
    }
    return output.Commit(problem);
}
