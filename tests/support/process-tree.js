'use strict';
// A process and all its descendants, read from /proc: their pids, their proportional set size
// and the CPU time they have used.

const fs = require('fs');
const { execFileSync } = require('child_process');

// The parent pid is the second field after the parenthesised command name of /proc/<pid>/stat;
// the fields from there on, split at blanks (the name itself may hold blanks).
function statFields(pid) {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// The pids of root and of every living descendant of it.
function processTree(root) {
    const parents = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry))
            continue;
        try {
            parents.set(Number(entry), Number(statFields(entry)[1]));
        } catch (error) {
            // The process ended meanwhile.
        }
    }
    const inTree = (pid) => pid === root || (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
    return [...parents.keys()].filter(inTree);
}

// The sum over the tree of a per-process figure; processes that end meanwhile are left out.
function sumOverTree(root, figure) {
    let total = 0;
    let processes = 0;
    for (const pid of processTree(root)) {
        try {
            total += figure(pid);
            ++processes;
        } catch (error) {
            // The process ended meanwhile.
        }
    }
    return { total, processes };
}

// {kib, processes}: the PSS of the tree from /proc/<pid>/smaps_rollup.
function pssOfTree(root) {
    const { total, processes } = sumOverTree(root,
        (pid) => Number(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m)[1]));
    return { kib: total, processes };
}

let ticksPerSecond;

// {seconds, processes}: the CPU time of the tree, user and system, of its living processes and
// of the children they have waited for (utime, stime, cutime and cstime of /proc/<pid>/stat).
function cpuOfTree(root) {
    ticksPerSecond ??= Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
    const { total, processes } = sumOverTree(root, (pid) => {
        // utime, stime, cutime, cstime are fields 14 to 17, the 12th to 15th after the name.
        const fields = statFields(pid);
        return fields.slice(11, 15).reduce((sum, ticks) => sum + Number(ticks), 0);
    });
    return { seconds: total / ticksPerSecond, processes };
}

module.exports = { processTree, pssOfTree, cpuOfTree };
