"""A TCP server on 127.0.0.1 and a free port that takes every connection and never answers: a
database server that has stopped. Prints its port, then a line for every connection it takes."""
import socket

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(64)
print(listener.getsockname()[1], flush=True)
held = []  # kept open: closing one would answer it
while True:
    connection, _ = listener.accept()
    held.append(connection)
    print("connection", flush=True)
