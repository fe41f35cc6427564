"""step() lets other Python threads run, and an automaton refuses changes while it steps."""

import threading
import time

import pytest

import cellsim


def busy_automaton():
    a = cellsim.from_rule("B3/S23", size=(400, 300))
    a.fill({"live": 0.35}, seed=1)
    a.threads = 1
    return a


def test_another_thread_runs_while_step_runs():
    a = busy_automaton()
    ticks = 0
    stepping = threading.Event()
    stop = threading.Event()

    def count():
        nonlocal ticks
        stepping.wait()
        while not stop.is_set():
            ticks += 1

    counter = threading.Thread(target=count)
    counter.start()
    began = time.perf_counter()
    stepping.set()
    a.step(1000)
    seconds = time.perf_counter() - began
    stop.set()
    counter.join()
    assert a.generation == 1000
    # With the lock held the whole time the counter would get only the interpreter's switch
    # interval at the start; released, it counts all along (hundreds of thousands a second).
    assert seconds > 0.05 and ticks > 10_000 * seconds


def test_changes_while_stepping_are_refused():
    a = busy_automaton()
    worker = threading.Thread(target=a.step, args=(2000,))
    worker.start()
    try:
        deadline = time.monotonic() + 5
        refused = None
        while worker.is_alive() and refused is None and time.monotonic() < deadline:
            try:
                a.fill({"live": 0.5})
            except cellsim.BusyError as e:
                refused = e
        assert refused is not None and "stepping on another thread" in str(refused)
    finally:
        worker.join()
    assert a.generation == 2000
    a.fill({"live": 0.5})  # idle again


@pytest.mark.parametrize("call, stepped", [
    ("a.step(10**9)", "a.generation > 0"),
    # run's own loop, with a condition that a Life soup never meets
    ("cellsim.run(a.rules, fill={'live': 0.35}, seed=1, steps=10**9, until='live<=0')", "True"),
])
def test_ctrl_c_stops_a_long_step_between_generations(call, stepped):
    import os
    import signal
    import subprocess
    import sys

    script = ("import cellsim\n"
              "a = cellsim.from_rule('B3/S23', size=(200, 200))\n"
              "a.fill({'live': 0.35}, seed=1)\n"
              "print('stepping', flush=True)\n"
              "try:\n"
              f"    {call}\n"
              "except KeyboardInterrupt:\n"
              f"    print('stopped', {stepped}, flush=True)\n")
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             env={**os.environ})
    assert child.stdout.readline() == "stepping\n"
    time.sleep(0.5)
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=10)
    assert out == "stopped True\n"
