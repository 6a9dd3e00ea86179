from harness import Service, tool, wait_until


def test_contenders_never_hold_a_lock_together_while_holders_are_killed(kov, tmp_path):
    def start():
        kov.services.append(Service([tool("lock_contender"), tmp_path]))
        return kov.services[-1]

    running = [start() for _ in range(6)]
    for _ in range(20):
        turns = {contender: len(contender.lines) for contender in running}
        wait_until(lambda: sum(len(contender.lines) for contender in running) >= sum(turns.values()) + 2)
        turns = {contender: len(contender.lines) for contender in running}
        holder = wait_until(lambda: next((c for c in running if len(c.lines) > turns[c]), None))
        assert [contender.process.poll() for contender in running] == [None] * len(running)
        holder.stop()
        running[running.index(holder)] = start()
