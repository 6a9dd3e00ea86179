#!/usr/bin/env python3
"""Checks the rules of docs/architecture.md that a compiler does not: usage: check_layers.py BUILD_FOLDER"""

import re
import subprocess
import sys
from pathlib import Path

SRC = Path(__file__).resolve().parent.parent / "src"
SYSTEM_CODE = re.compile(r"_WIN32|__linux__|#include <(windows\.h|unistd\.h|fcntl\.h|sys/)")
PRINTING = re.compile(r"\b(write_console|fmt::print|printf|std::cout|std::cerr|exit_process)\b")


def read_layers():
    """Maps each library's folder to the folders that it may include."""
    folder_of, reach = {}, {}
    for folder, rest in re.findall(r"^kov_library\((\S+)([^)]*)\)", (SRC / "CMakeLists.txt").read_text(), re.M):
        folder_of["kov_" + folder.split("/")[-1]] = folder
        used = [folder_of[name] for name in rest.split() if name in folder_of]
        reach[folder] = {folder}.union(*(reach[lower] for lower in used))
    return reach


def source_faults():
    reach = read_layers()

    def library(path):
        return max((folder for folder in reach if path.startswith(folder + "/")), key=len, default=None)

    for source in sorted([*SRC.rglob("*.h"), *SRC.rglob("*.cpp")]):
        name, text = source.relative_to(SRC).as_posix(), source.read_text()
        own = library(name)
        for included in re.findall(r'^#include "([^"]+\.h)"', text, re.M):
            if library(included) not in reach[own]:
                yield f"src/{name}: {own} may not include {included}"
            if included == "platform/socket.h" and own == "wallet":
                yield f"src/{name}: the wallet knows no sockets"
        if own != "platform" and SYSTEM_CODE.search(text):
            yield f"src/{name}: only platform/ knows the operating system"
        if own not in ("platform", "cli") and PRINTING.search(text):
            yield f"src/{name}: only cli/ prints or ends the process"


def kernel_faults(build):
    """Wide code that the linker could hand to a narrow machine: shared functions, and code run at start-up."""
    for isa in ("avx2", "avx512"):
        for kernel in build.glob(f"src/CMakeFiles/kov_*_{isa}.dir/**/*.o"):
            listing = subprocess.run(["nm", "-C", "--defined-only", kernel], capture_output=True, text=True, check=True)
            for kind, symbol in re.findall(r"^\w+ (\w) (.*)$", listing.stdout, re.M):
                if (kind in "TW" and f"::{isa}::" not in symbol) or symbol.startswith("_GLOBAL__sub_I"):
                    yield f"{kernel.name} ({isa}): {symbol} is compiled wide outside the namespace {isa}"


if __name__ == "__main__":
    faults = [*source_faults(), *kernel_faults(Path(sys.argv[1]))]
    print("\n".join(faults) or "layers hold")
    sys.exit(1 if faults else 0)
