"""Ending a test's helper process: politely first, then for good."""
import subprocess


def stop(process, timeout=10):
    """Terminates process and waits for it; kills it when it does not end in time."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
