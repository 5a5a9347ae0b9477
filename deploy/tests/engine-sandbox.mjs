// Whether the web engine runs its renderers sandboxed: the engine's zygote processes beside the
// kiosk's main process that are in user, PID and network namespaces of their own and under the
// engine's seccomp-bpf filter on top of the unit's. `sh` runs a shell command as root on the
// system under test and gives (or resolves to) its standard output.
export async function sandboxedEngineProcesses(sh, kioskPid) {
    // "USER-NS PID-NS NET-NS SECCOMP-FILTERS" of a process.
    const describe = (dir) => `echo $(readlink ${dir}/ns/user ${dir}/ns/pid ${dir}/ns/net) $(awk '/^Seccomp_filters/ { print $2 }' ${dir}/status)`;
    const main = (await sh(describe(`/proc/${kioskPid}`))).trim().split(' ');
    const engine = (await sh(`for dir in /proc/[0-9]*; do grep -qs -- --type=zygote $dir/cmdline && ${describe('$dir')} 2>/dev/null; done; true`))
        .trim().split('\n').map((line) => line.split(' ')).filter((fields) => fields.length === 4);
    return engine.filter((fields) => fields.slice(0, 3).every((ns, i) => ns !== main[i]) && Number(fields[3]) > Number(main[3])).length;
}
