// Stand-in for the platform's authorising file opener, with just the two forms the system runs:
//     authopen PATH          writes the file (a regular file only) to standard output
//     authopen -c -w PATH    writes standard input into the file, creating it
// A write replaces the file atomically (a temporary file in the same folder, then a rename), so a
// reader sees the old or the new content, never part of one. Authorisation is the caller's own
// rights. Anything else is refused with exit status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "authopen: %s\nusage: authopen PATH\n       authopen -c -w PATH\n", why.c_str());
    return 1;
}

int failure(const std::string& what, const std::string& path) {
    std::fprintf(stderr, "authopen: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
    return 1;
}

// Copies everything from one descriptor to the other; false on a read or write error.
bool copyAll(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// Only a regular file is read, and opening never waits: a FIFO or device in the file's place (one
// that never ends, or never opens) is refused at once.
int printFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failure("cannot open", path);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        std::fprintf(stderr, "authopen: cannot open %s: not a regular file\n", path.c_str());
        return 1;
    }
    bool copied = copyAll(fd, STDOUT_FILENO);
    int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return copied ? 0 : failure("cannot read", path);
}

// A new file gets what the umask allows of rw-rw-rw-, an existing one keeps its mode.
mode_t modeFor(const std::string& path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int writeFileAtomically(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure("cannot write into the folder of", path);

    bool written = copyAll(STDIN_FILENO, fd) && fchmod(fd, modeFor(path)) == 0 && fsync(fd) == 0;
    int savedErrno = errno;
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), path.c_str()) == 0) return 0;
    if (written) savedErrno = errno;
    unlink(temporary.c_str());
    errno = savedErrno;
    return failure("cannot write", path);
}

bool isOption(const char* argument) { return argument[0] == '-'; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !isOption(argv[1])) return *argv[1] ? printFile(argv[1]) : refuse("empty path");
    if (argc == 4 && std::strcmp(argv[1], "-c") == 0 && std::strcmp(argv[2], "-w") == 0 && !isOption(argv[3]))
        return *argv[3] ? writeFileAtomically(argv[3]) : refuse("empty path");
    for (int i = 1; i < argc; ++i)
        if (isOption(argv[i]) && std::strcmp(argv[i], "-c") != 0 && std::strcmp(argv[i], "-w") != 0)
            return refuse(std::string("unknown option ") + argv[i]);
    return refuse("expected a path, or -c -w and a path");
}
