"""The guide is one session that uses every command. Its `sh` blocks are run here, in their order.

A line may end in `# -> TEXT`, which it must then print, or in `# fails -> TEXT`. One that ends in `&` starts a service.
"""

import re
import subprocess
from collections import defaultdict
from pathlib import Path

from harness import LINUX_PROGRAM, PATIENCE, ROOT, Outcome, Service, free_address, is_listening, wait_until

GUIDE = (ROOT / "docs/guide.md").read_text()
LINES = [line for block in re.findall(r"^```sh\n(.*?)^```", GUIDE, re.M | re.S) for line in block.splitlines()]
LOOPBACK = r"127\.0\.0\.1:\d+"


class Reader:
    """Types lines into a shell that remembers its variables."""

    def __init__(self, kov):
        self.kov, self.folder = kov, kov.data.parent
        self.env = kov.environment()
        self.env["PATH"] = f"{Path(LINUX_PROGRAM[0]).parent}:{self.env['PATH']}"
        self.addresses = defaultdict(free_address)

    def type(self, line):
        line = re.sub(LOOPBACK, lambda address: self.addresses[address[0]], line)
        command, fails, expected = re.fullmatch(r"(.*?)(?: +# (fails )?-> (.*))?", line).groups()
        if "example.org" in command:
            assert " net-link " in command, "only a pin, which calls nobody, may name another machine"
        if command.endswith(" &"):
            return self.start(command.removesuffix(" &"))
        if "$(jobs -p)" in command:
            return self.stop_services()

        outcome = self.run(command)
        printed = outcome.out + outcome.err
        assert (outcome.status != 0) == bool(fails), f"{line}\n{printed[-2000:]}"
        assert re.sub(r"\$(\w+)", lambda name: self.env[name[1]], expected or "") in printed, line
        if command.endswith(" init"):
            self.backdate(outcome.out.splitlines()[0].removeprefix("initialized "))

    def run(self, command):
        saved = self.folder / "variables"
        script = f"set -aeuo pipefail\n{command}\nenv -0 >'{saved}'"
        finished = subprocess.run(
            ["bash", "-c", script], input=b"", capture_output=True, env=self.env, cwd=self.folder, timeout=PATIENCE
        )
        self.env = dict(pair.split("=", 1) for pair in saved.read_text().split("\0") if "=" in pair)
        return Outcome(finished)

    def start(self, command):
        service = Service(["bash", "-c", f"exec {command}"], env=self.env, cwd=self.folder)
        self.kov.services.append(service)
        address = re.search(LOOPBACK, command)

        def is_ready():
            assert service.process.poll() is None, service.lines
            return is_listening(address[0]) if address else service.lines

        wait_until(is_ready, command)

    def stop_services(self):
        for service in self.kov.services:
            assert service.process.poll() is None, service.lines
            service.stop()

    def backdate(self, name):
        """After a first block that is hours old, no later one has to wait for its time."""
        self.kov.another(name).make_chain(1, tip_age=12 * 3600)


def test_the_guide_can_be_followed_from_top_to_bottom(kov):
    reader = Reader(kov)
    (reader.folder / "cat.jpg").write_bytes(b"\xff\xd8\xff" + bytes(1000) + b"\xff\xd9")
    for line in LINES:
        reader.type(line)


def test_the_guide_runs_every_command(kov):
    def commands_below(path):
        table = re.search(r"^Commands:\n(.*?)\n\n", kov.run("help", *path).out, re.M | re.S)
        if not table:
            return [" ".join(path)]
        names = [name for name in re.findall(r"^  (\S+)", table[1], re.M) if name != "help"]
        return [command for name in names for command in commands_below([*path, name])]

    def is_run(command):
        return any(re.search(rf"\bkov (--\w+ \w+ )*{command}(?![\w-])", line) for line in LINES)

    commands = commands_below([])
    assert "wallet send" in commands
    assert [command for command in commands if not is_run(command)] == []


def test_every_link_in_the_documents_leads_somewhere():
    for document in ROOT.glob("docs/*.md"):
        for file, anchor in re.findall(r"\]\(([\w./-]*)(?:#([\w-]+))?\)", document.read_text()):
            target = document.parent / file if file else document
            assert target.exists(), (document.name, file)
            if anchor:
                titles = re.findall(r"^#+ (.*)", target.read_text(), re.M)
                anchors = [re.sub(r"[^\w -]", "", title.lower()).replace(" ", "-") for title in titles]
                assert anchors.count(anchor) == 1, (document.name, anchor)
