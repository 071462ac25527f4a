#!/usr/bin/env python3
"""The browser click-through against the desktop program's own web server:
the stand-in with the demo data (plus a product with its safety data sheet
and ADR data), the program offscreen with its web server on a loopback port.

  run_on_desktop.py <build dir> <screenshot dir>
"""
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import desktop_server  # noqa: E402


def main():
    build, shots = sys.argv[1], sys.argv[2]
    processes = desktop_server.Processes()
    with tempfile.TemporaryDirectory(prefix="tolva-webapp-") as work:
        work = pathlib.Path(work)
        try:
            seed = desktop_server.seed_copy(work, documents=True)
            base, _ = desktop_server.start(build, work, seed, processes)
            here = pathlib.Path(__file__).resolve().parent
            return subprocess.run([sys.executable, str(here / "click_through.py"), "--base-url", base,
                                   "--label", "desktop", "--shots", shots]).returncode
        except RuntimeError as e:
            print("FAILED:", e, file=sys.stderr)
            return 1
        finally:
            processes.stop()


if __name__ == "__main__":
    sys.exit(main())
