#!/usr/bin/env python3
"""A hostile catalogue service for the lookup tests, run in a process of its own.

It listens on 127.0.0.1 and prints three free ports, one a line: the plain
service, the same service over TLS with a self-signed certificate made at
start (so that a client refuses it as untrusted), and a port where nothing
listens. It answers every request by its path, writing as fast as the
socket takes the bytes, until the client hangs up or a gigabyte has gone:

  /chunked     a chunked answer without end
  /close       an answer without a length, ended by closing the connection
  /gzip        a gzip answer, chunked, of endless zeros (each packed kilobyte inflates to a megabyte)
  /bomb        a whole gzip answer of 8 KB with its length, inflating to 8 MB
  /gzipclose   endless gzip without a length, ended by closing the connection
  /deflate     endless zlib-form deflate, chunked
  /gziptail    a whole small gzip page, then endless bytes after its end, without a length
  /nothing     the connection closed without a byte of answer
  /reset       the connection reset once the request is in
  /emptybody   an answer of status 200 with no body
  /headers     header lines of a kilobyte each, 400 KB of them
  /headerline  one header line of a gigabyte
  /badgzip     an answer that says gzip and is not
  /silent      no answer at all, until the client gives up
  /small       a short ordinary page
  /lie/NAME    the page NAME with its length, and 500 bytes more a moment
               later; then it answers the next requests on the same connection
  /truncgzip   a gzip page cut in half, its length that of the half
  /blank       a page of only blanks, tabs and line breaks
  /twolengths  an answer with two different Content-Length headers
  /page/NAME   the page NAME of tests/catalogue/lookup/pages
  /quoted/NAME the page NAME with O'Reilly" for its publisher and "元(上下册)"
               after its price

It ends when its standard input closes (the test is gone) or after the
seconds of its first argument (default a minute).
"""
import gzip
import os
import re
import shutil
import time
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

LIMIT = 1 << 30
BLOCK = 64 * 1024
LIFE_SECONDS = int(sys.argv[1]) if len(sys.argv) > 1 else 60


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        part = conn.recv(4096)
        if not part:
            return None
        data += part
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        part = conn.recv(4096)
        if not part:
            break
        rest += part
    return lines[0].split(b" ")[1]


def gzip_stream(wbits=31):
    """An endless gzip member (wbits 31; 15: the zlib form) of zeros. After the first block every block of
    a megabyte of zeros packs to the same bytes (the window holds only zeros),
    so one packed block is sent again and again."""
    packer = zlib.compressobj(9, zlib.DEFLATED, wbits)
    zeros = bytes(1 << 20)
    yield packer.compress(zeros) + packer.flush(zlib.Z_SYNC_FLUSH)
    again = packer.compress(zeros) + packer.flush(zlib.Z_SYNC_FLUSH)
    while True:
        yield again


def chunk(data):
    return b"%x\r\n" % len(data) + data + b"\r\n"


def flood(conn, head, blocks, chunked):
    conn.sendall(head)
    sent = 0
    for block in blocks:
        conn.sendall(chunk(block) if chunked else block)
        sent += len(block)
        if sent >= LIMIT:
            break


PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
HTML = b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"


def whole(body, extra=b""):
    return HTML + extra + b"Content-Length: %d\r\n\r\n" % len(body) + body


def fixture_page(path):
    name = os.path.basename(path.decode("utf-8", "replace"))
    with open(os.path.join(PAGES, name), "rb") as f:
        return f.read()


def quoted(path):
    page = fixture_page(path).decode("utf-8")
    page = re.sub(r"(出版项.*?:&nbsp;)[^,<]+(,&nbsp;)", r"""\1O'Reilly"\2""", page, count=1)
    page = re.sub(r"(CNY [0-9.]+)", r"\1元(上下册)", page, count=1)
    return page.encode("utf-8")


def lie(conn, path):
    """Sends a page with its length, and a surplus after a moment, so that a
    client that read the declared bytes has taken the connection for clean;
    then serves what comes on it."""
    conn.sendall(whole(fixture_page(path)))
    time.sleep(0.3)
    conn.sendall(b"x" * 500)
    while True:
        path = read_request(conn)
        if path is None:
            return
        conn.sendall(whole(fixture_page(path) if path.startswith(b"/page/") else b"<html><body>ok</body></html>"))


def serve(conn):
    with conn:
        try:
            path = read_request(conn)
            if path is None:
                return
            x = bytes([0x78]) * BLOCK
            html = HTML
            if path == b"/chunked":
                flood(conn, html + b"Transfer-Encoding: chunked\r\n\r\n", iter(lambda: x, None), True)
            elif path == b"/close":
                flood(conn, html + b"Connection: close\r\n\r\n", iter(lambda: x, None), False)
            elif path == b"/gzip":
                flood(conn, html + b"Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n",
                      gzip_stream(), True)
            elif path == b"/gzipclose":
                flood(conn, html + b"Content-Encoding: gzip\r\nConnection: close\r\n\r\n", gzip_stream(), False)
            elif path == b"/deflate":
                flood(conn, html + b"Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n",
                      gzip_stream(15), True)
            elif path == b"/gziptail":
                page = gzip.compress(b"<html><body>ok</body></html>")
                flood(conn, html + b"Content-Encoding: gzip\r\nConnection: close\r\n\r\n" + page,
                      iter(lambda: x, None), False)
            elif path == b"/nothing":
                pass
            elif path == b"/reset":
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            elif path == b"/emptybody":
                conn.sendall(html + b"Content-Length: 0\r\n\r\n")
            elif path == b"/headers":
                line = b"X-Filler: " + b"y" * 1000 + b"\r\n"
                conn.sendall(b"HTTP/1.1 200 OK\r\n" + line * 400 + b"Content-Length: 2\r\n\r\nok")
            elif path == b"/headerline":
                flood(conn, b"HTTP/1.1 200 OK\r\nX-Filler: ", iter(lambda: x, None), False)
            elif path == b"/badgzip":
                body = b"this is no gzip stream at all"
                conn.sendall(html + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            elif path == b"/silent":
                while conn.recv(4096):
                    pass
            elif path.startswith(b"/lie/"):
                lie(conn, path)
            elif path == b"/truncgzip":
                page = b"<html><body>" + "<p>题名与责任 数据结构</p>".encode() * 400 + b"</body></html>"
                packed = gzip.compress(page)
                conn.sendall(whole(packed[:len(packed) // 2], b"Content-Encoding: gzip\r\n"))
            elif path == b"/blank":
                conn.sendall(whole(b" \t\r\n" * 1024))
            elif path == b"/twolengths":
                conn.sendall(html + b"Content-Length: 40\r\nContent-Length: 20\r\n\r\n" + b"<html><body>" + b"b" * 28)
            elif path.startswith(b"/page/"):
                conn.sendall(whole(fixture_page(path)))
            elif path.startswith(b"/quoted/"):
                conn.sendall(whole(quoted(path)))
            elif path == b"/bomb":
                packer = zlib.compressobj(9, zlib.DEFLATED, 31)
                body = packer.compress(bytes(8 << 20)) + packer.flush()
                conn.sendall(html + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            else:
                body = b"<html><body>ok</body></html>"
                conn.sendall(html + b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client stopped taking: what it should do


def listen():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    return listener


def accept_all(listener, context=None):
    while True:
        conn, _ = listener.accept()
        if context is not None:
            # The handshake runs in the connection's thread: a client that
            # refuses the certificate must not hold up the others.
            def secure_then_serve(raw=conn):
                try:
                    serve(context.wrap_socket(raw, server_side=True))
                except (ssl.SSLError, OSError):
                    raw.close()
            threading.Thread(target=secure_then_serve, daemon=True).start()
        else:
            threading.Thread(target=serve, args=(conn,), daemon=True).start()


def self_signed_context(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    folder = tempfile.mkdtemp(prefix="flood-server-")
    try:
        context = self_signed_context(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    plain, secure = listen(), listen()
    # A port that was free a moment ago, where nothing listens.
    closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    closed.bind(("127.0.0.1", 0))
    nobody = closed.getsockname()[1]
    closed.close()
    print(plain.getsockname()[1], secure.getsockname()[1], nobody, sep="\n", flush=True)

    def end():
        os._exit(0)

    threading.Thread(target=lambda: (sys.stdin.read(), end()), daemon=True).start()
    threading.Timer(LIFE_SECONDS, end).start()
    threading.Thread(target=accept_all, args=(secure, context), daemon=True).start()
    accept_all(plain)


if __name__ == "__main__":
    main()
