// A card reader on a pseudo-terminal, for tests and for trying the program
// without hardware. Prints the terminal's path on the first line of its
// output, then answers the reader protocol (shared/IcReaderProtocol.h) until
// it is ended. Point a port at it in zorvik.ini ([iccard] COM1=<path>).
//
//   icsim [--card HEX] [--status TEXT] [--verbose]
//
// Commands on standard input, each answered "ok" (or "error ...") on
// standard output: "card HEX" puts a card on the reader, "nocard" takes it
// away, "quit" ends.

#include "shared/IcReaderProtocol.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace zorvik;

namespace {

void usage()
{
    std::fprintf(stderr, "usage: icsim [--card HEX] [--status TEXT] [--verbose]\n");
    std::exit(2);
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Splits complete lines off buffer; a CR before the LF is dropped.
template <typename F>
void eachLine(QByteArray& buffer, F handle)
{
    for (int end; (end = buffer.indexOf('\n')) >= 0;) {
        QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        handle(line);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<quint32> card;
    QByteArray status = "icsim";
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--card" && i + 1 < argc) {
            card = icproto::parseSerial(QByteArray(argv[++i]));
            if (!card)
                usage();
        } else if (a == "--status" && i + 1 < argc) {
            status = QByteArray(argv[++i]);
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            usage();
        }
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("icsim: pseudo-terminal");
        return 1;
    }
    const char* slavePath = ::ptsname(master);
    // Holding the other end open keeps the terminal alive between the
    // program's opens; raw mode, so that no echo or line editing gets between.
    const int slave = slavePath ? ::open(slavePath, O_RDWR | O_NOCTTY) : -1;
    termios tio {};
    if (slave < 0 || ::tcgetattr(slave, &tio) != 0) {
        std::perror("icsim: terminal");
        return 1;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);

    std::printf("%s\n", slavePath);
    std::fflush(stdout);

    QByteArray fromLine, fromStdin;
    bool stdinOpen = true;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, stdinOpen ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("icsim: poll");
            return 1;
        }
        char buf[512];
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                fromLine.append(buf, n);
                eachLine(fromLine, [&](const QByteArray& request) {
                    const QByteArray reply = icproto::readerReply(request, card, status);
                    if (verbose)
                        std::fprintf(stderr, "icsim: %s -> %s\n", request.constData(), reply.constData());
                    writeAll(master, reply + '\n');
                });
            }
        }
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;
                continue;
            }
            fromStdin.append(buf, n);
            bool quit = false;
            eachLine(fromStdin, [&](const QByteArray& line) {
                const QList<QByteArray> words = line.simplified().split(' ');
                if (words[0] == "card" && words.size() == 2 && icproto::parseSerial(words[1])) {
                    card = icproto::parseSerial(words[1]);
                    std::printf("ok\n");
                } else if (words[0] == "nocard") {
                    card.reset();
                    std::printf("ok\n");
                } else if (words[0] == "quit") {
                    quit = true;
                } else if (!words[0].isEmpty()) {
                    std::printf("error: card HEX | nocard | quit\n");
                }
                std::fflush(stdout);
            });
            if (quit)
                return 0;
        }
    }
}
