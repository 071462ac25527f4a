#!/usr/bin/env python3
"""The browser click-through against the desktop program's own web server:
the stand-in with the demo data (plus a product with its safety data sheet
and ADR data), the program offscreen with its web server on a loopback port.

  run_on_desktop.py <build dir> <screenshot dir> [CZ|EN]
The program runs in the language given (CZ, a first start's, when none): for
another one a session before picks it on the flag, as a returning user did.
"""
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import desktop_server  # noqa: E402


def main():
    build, shots = sys.argv[1], sys.argv[2]
    language = sys.argv[3].upper() if len(sys.argv) > 3 else "CZ"
    processes = desktop_server.Processes()
    with tempfile.TemporaryDirectory(prefix="tolva-webapp-") as work:
        work = pathlib.Path(work)
        try:
            seed = desktop_server.seed_copy(work, documents=True)
            base, _ = desktop_server.start(build, work, seed, processes,
                                           language=None if language == "CZ" else language,
                                           columns=desktop_server.ALL_WEB_COLUMNS)
            here = pathlib.Path(__file__).resolve().parent
            label = "desktop" if language == "CZ" else "desktop-" + language
            return subprocess.run([sys.executable, str(here / "click_through.py"), "--base-url", base,
                                   "--label", label, "--lang", language, "--shots", shots]).returncode
        except RuntimeError as e:
            print("FAILED:", e, file=sys.stderr)
            return 1
        finally:
            processes.stop()


if __name__ == "__main__":
    sys.exit(main())
