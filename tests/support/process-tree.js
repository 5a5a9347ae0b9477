// A process and all its descendants (or several processes and theirs), read from /proc: their
// pids, their proportional set size and the CPU time they have used.

import fs from 'node:fs';
import { execFileSync } from 'node:child_process';

// The parent pid is the second field after the parenthesised command name of /proc/<pid>/stat;
// the fields from there on, split at blanks (the name itself may hold blanks).
function statFields(pid) {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// The pids of root and of every living descendant of it; root may be a list of pids.
function processTree(root) {
    const roots = new Set([].concat(root));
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
    const inTree = (pid) => roots.has(pid) || (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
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

// {kib, privateKib, anonymousKib, processes}: the PSS of the tree, its private memory
// (Private_Clean and Private_Dirty: pages that no other process maps) and the PSS of its
// anonymous memory (Pss_Anon: shared, if at all, only among the tree's own forks, so that other
// programs mapping the same libraries leave it unchanged), from /proc/<pid>/smaps_rollup.
function pssOfTree(root) {
    const field = (rollup, name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]);
    let privateKib = 0;
    let anonymousKib = 0;
    const { total, processes } = sumOverTree(root, (pid) => {
        const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
        privateKib += field(rollup, 'Private_Clean') + field(rollup, 'Private_Dirty');
        anonymousKib += field(rollup, 'Pss_Anon');
        return field(rollup, 'Pss');
    });
    return { kib: total, privateKib, anonymousKib, processes };
}

// How many processes outside the tree map a file whose path contains `file`: they share its
// pages with the tree and so lower the tree's PSS.
function othersMapping(root, file) {
    const tree = new Set(processTree(root));
    let others = 0;
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry) || tree.has(Number(entry)))
            continue;
        try {
            if (fs.readFileSync(`/proc/${entry}/maps`, 'utf8').includes(file))
                ++others;
        } catch (error) {
            // The process ended meanwhile, or is not ours to read.
        }
    }
    return others;
}

let ticksPerSecond;

// {ticks, seconds, processes}: the CPU time of the tree, user and system, of its living processes
// and of the children they have waited for (utime, stime, cutime and cstime of /proc/<pid>/stat),
// in clock ticks and in seconds.
function cpuOfTree(root) {
    ticksPerSecond ??= Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
    const { total, processes } = sumOverTree(root, (pid) => {
        // utime, stime, cutime, cstime are fields 14 to 17, the 12th to 15th after the name.
        const fields = statFields(pid);
        return fields.slice(11, 15).reduce((sum, ticks) => sum + Number(ticks), 0);
    });
    return { ticks: total, seconds: total / ticksPerSecond, processes };
}

export { processTree, pssOfTree, othersMapping, cpuOfTree };
