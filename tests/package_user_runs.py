"""Runs an installed program as another user, for the package test.

    package_user_runs.py as USER PROGRAM [ARG...]
        becomes USER (its groups from the group database, no capabilities
        left) and executes PROGRAM; 126 with the reason when it may not.
    package_user_runs.py stale USER PROGRAM [ARG...]
        the same with USER's own group only, as a session that began before
        USER was added to a group (the group database lists USER, the
        session does not carry the group).
    package_user_runs.py reach USER PROGRAM
        starts a real-port program as USER in an 80 x 25 pseudo-terminal and
        prints "screen" when its first screen shows, or "refused: LINE" when
        it ends with its one-line refusal; anything else fails.
    package_user_runs.py sim USER PROGRAM
        runs aiotest-sim as USER through a short session (card 0, unipolar,
        the menu, 0) and fails unless it ends with status 0.

Runs as root under Debian's /usr/bin/python3 with python3-pyte.
"""

import os
import pwd
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import PtyTerminal  # noqa: E402

ADDRESS_PROMPT = "Adresa karty"


def become(user, argv, groups_of_the_database=True):
    entry = pwd.getpwnam(user)
    # Dropping the ids from root clears every capability, so what the
    # program may do comes only from its file's mode and capabilities.
    if groups_of_the_database:
        os.initgroups(user, entry.pw_gid)
    else:
        os.setgroups([])
    os.setgid(entry.pw_gid)
    os.setuid(entry.pw_uid)
    try:
        os.execv(argv[0], argv)
    except OSError as error:
        print(f"{argv[0]}: {error.strerror}", file=sys.stderr)
        sys.exit(126)


def as_user(user, program):
    return [sys.executable, os.path.abspath(__file__), "as", user, program]


def reach(user, program):
    with PtyTerminal(as_user(user, program)) as t:
        try:
            t.wait_for(lambda t: t.poll_exit() is not None
                       or any(ADDRESS_PROMPT in line for line in t.screen.display),
                       timeout=10, what="the first screen or the end")
        except AssertionError as error:
            print(error)
            return 1
        if t.poll_exit() is None:
            print("screen")
            t.signal(signal.SIGTERM)
            t.wait_exit()
            return 0
        t.pump(0.05)
        lines = [line for line in bytes(t.output).decode(errors="replace").splitlines() if line]
        name = os.path.basename(program)
        if t.status == 1 and len(lines) == 1 and lines[0].startswith(f"{name}: "):
            print(f"refused: {lines[0]}")
            return 0
        print(f"ended with status {t.status}, output: {lines!r}")
        return 1


def sim_session(user, program):
    with PtyTerminal(as_user(user, program)) as t:
        try:
            t.wait_for_text(ADDRESS_PROMPT, timeout=10)
            t.send("0")
            t.wait_for_text("Unipolar/Bipolar")
            t.send("u")
            t.wait_for_text("Vyber funkci")
            t.send("0")
            status = t.wait_exit()
        except AssertionError as error:
            print(error)
            return 1
        if status != 0:
            print(f"ended with status {status}; screen:\n{t.dump()}")
            return 1
        return 0


def main(argv):
    command, user, program = argv[1], argv[2], argv[3]
    if command in ("as", "stale"):
        become(user, argv[3:], command == "as")
    if command == "reach":
        return reach(user, program)
    if command == "sim":
        return sim_session(user, program)
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
