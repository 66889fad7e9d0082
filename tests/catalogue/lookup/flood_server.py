#!/usr/bin/env python3
"""A hostile catalogue service for the lookup tests, run in a process of its own.

It listens on 127.0.0.1 (a free port, printed as the first line of its
output) and answers every request by its path, writing as fast as the socket
takes the bytes, until the client hangs up or a gigabyte has gone:

  /chunked  a chunked answer without end
  /close    an answer without a length, ended by closing the connection
  /gzip     a gzip answer, chunked, of endless zeros (each packed kilobyte inflates to a megabyte)
  /bomb     a whole gzip answer of 8 KB with its length, inflating to 8 MB
  /small    a short ordinary page

It ends when its standard input closes (the test is gone) or after a minute.
"""
import os
import socket
import sys
import threading
import zlib

LIMIT = 1 << 30
BLOCK = 64 * 1024
LIFE_SECONDS = 60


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


def gzip_stream():
    """An endless gzip member of zeros. After the first block every block of
    a megabyte of zeros packs to the same bytes (the window holds only zeros),
    so one packed block is sent again and again."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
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


def serve(conn):
    with conn:
        try:
            path = read_request(conn)
            if path is None:
                return
            x = bytes([0x78]) * BLOCK
            html = b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            if path == b"/chunked":
                flood(conn, html + b"Transfer-Encoding: chunked\r\n\r\n", iter(lambda: x, None), True)
            elif path == b"/close":
                flood(conn, html + b"Connection: close\r\n\r\n", iter(lambda: x, None), False)
            elif path == b"/gzip":
                flood(conn, html + b"Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n",
                      gzip_stream(), True)
            elif path == b"/bomb":
                packer = zlib.compressobj(9, zlib.DEFLATED, 31)
                body = packer.compress(bytes(8 << 20)) + packer.flush()
                conn.sendall(html + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            else:
                body = b"<html><body>ok</body></html>"
                conn.sendall(html + b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped taking: what it should do


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def end():
        os._exit(0)

    threading.Thread(target=lambda: (sys.stdin.read(), end()), daemon=True).start()
    threading.Timer(LIFE_SECONDS, end).start()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
