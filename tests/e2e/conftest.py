import fcntl
import shutil

import pytest
from funds import PASSWORD, make_funded_folder
from harness import LINUX_PROGRAM, THREADS_PROGRAM, WINDOWS_PROGRAM, Kov


def pytest_addoption(parser):
    parser.addoption("--wine", action="store_true", help="run the tests marked `wine` against kov.exe")
    parser.addoption("--threads", action="store_true", help="run the tests marked `threads` under ThreadSanitizer")
    parser.addoption("--soak", action="store_true", help="run the long form of the tests that take `soak`")


def pytest_configure(config):
    config.addinivalue_line("markers", "wine: a short journey that also runs against kov.exe")
    config.addinivalue_line("markers", "wine_only: a journey that needs kov.exe")
    config.addinivalue_line("markers", "threads: a journey that also runs under ThreadSanitizer")


def pytest_collection_modifyitems(config, items):
    def wanted(item):
        if config.getoption("--threads"):
            return item.get_closest_marker("threads")
        if config.getoption("--soak"):
            return "soak" in item.fixturenames
        only_wine = item.get_closest_marker("wine_only")
        return (only_wine or item.get_closest_marker("wine")) if config.getoption("--wine") else not only_wine

    items[:] = filter(wanted, items)


@pytest.fixture(scope="session")
def program(request):
    if request.config.getoption("--threads"):
        return THREADS_PROGRAM
    return WINDOWS_PROGRAM if request.config.getoption("--wine") else LINUX_PROGRAM


@pytest.fixture(scope="session")
def soak(request):
    """Whether to run the long form. `./dev soak` runs exactly the tests that ask for this."""
    return request.config.getoption("--soak")


@pytest.fixture
def kov(program, tmp_path):
    """The program on a data folder that does not exist yet."""
    first = Kov(program, tmp_path / "data")
    if program == THREADS_PROGRAM:
        # A service is killed in the end, so its exit status would tell nothing.
        first.env["TSAN_OPTIONS"] = f"log_path={tmp_path / 'race'}"
    yield first
    for service in first.services:
        service.stop()
    if reports := [path.read_text() for path in tmp_path.glob("race.*")]:
        pytest.fail("\n".join(reports), pytrace=False)


@pytest.fixture(scope="session")
def shared_folder(tmp_path_factory, request):
    """shared_folder(name, make) gives a folder that make(path) fills once for the whole run. Copy it; never change it."""
    root = tmp_path_factory.getbasetemp()
    if hasattr(request.config, "workerinput"):
        root = root.parent

    def get(name, make):
        folder, done = root / name, root / f"{name}.done"
        with open(root / f"{name}.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not done.exists():
                shutil.rmtree(folder, ignore_errors=True)
                make(folder)
                done.touch()
        return folder

    return get


@pytest.fixture
def funded(kov, shared_folder):
    """The program, with the wallet password set, on its own copy of the folder that make_funded_folder describes."""
    kov.env["KOV_WALLET_PASS"] = PASSWORD
    if kov.program == WINDOWS_PROGRAM:
        return kov.fill_from(shared_folder("funded-windows", lambda data: make_funded_folder(data, WINDOWS_PROGRAM)))
    return kov.fill_from(shared_folder("funded", make_funded_folder))
