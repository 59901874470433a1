#!/usr/bin/env python3
"""Host check of ./test.sh's steps, run on a copy of it whose set-up, build
and CTest are stand-ins: a failing build stops at once; a failing test step
hides none of the later ones; the end says what failed, in CTest's own
closing lines over all steps, and the exit code is non-zero.

    check_test_steps.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

# One stand-in ctest: three tests a run, one of them failing where STUB_FAIL
# names the run (host, wine, d32 or all); "broken" runs fail without naming
# a test, as CTest does when it cannot run at all.
CTEST = r'''#!/usr/bin/env bash
key=all
prev=
for a in "$@"; do
  if [ "$prev" = -L ]; then key="$a"; fi
  if [ "$prev" = --test-dir ]; then case "$a" in *win64) key=wine ;; esac; fi
  prev="$a"
done
case "$key" in deliverables32) key=d32 ;; esac
echo "$key" >>"$STUB_LOG"
case ",$STUB_BROKEN," in *",$key,"*) echo "No tests were found!!!"; exit 1 ;; esac
case ",$STUB_FAIL," in
  *",$key,"*)
    printf '67%% tests passed, 1 tests failed out of 3\n\nTotal Test time (real) =   1.25 sec\n\n'
    printf 'The following tests FAILED:\n\t  2 - %s_case (Failed)\nErrors while running CTest\n' "$key"
    exit 8 ;;
esac
printf '100%% tests passed, 0 tests failed out of 3\n\nTotal Test time (real) =   1.25 sec\n'
'''

SCRIPTS = {
    'setup.sh': 'exit 0\n',
    'build.sh': 'echo "build $1" >>"$STUB_LOG"\n[ "$1" != "$STUB_BUILD_FAIL" ]\n',
    'arch.sh': 'echo "$STUB_ARCH"\n',
    'wine-stop.sh': 'exit 0\n',
}

# name, machine, failing build, failing runs, runs that cannot start:
# the steps expected, whether the run passes, and CTest's closing lines.
CASES = [
    ('all pass where i386 cannot run', 'win64', '', '', '',
     ['host', 'wine', 'd32'], True, '100% tests passed, 0 tests failed out of 9', []),
    ('host check fails', 'win64', '', 'host', '',
     ['host', 'wine', 'd32'], False, '89% tests passed, 1 tests failed out of 9', ['host_case']),
    ('Wine suite fails', 'win64', '', 'wine', '',
     ['host', 'wine', 'd32'], False, '89% tests passed, 1 tests failed out of 9', ['wine_case']),
    ('host check and 32-bit label fail', 'win64', '', 'host,d32', '',
     ['host', 'wine', 'd32'], False, '78% tests passed, 2 tests failed out of 9', ['host_case', 'd32_case']),
    ('32-bit label cannot run', 'win64', '', '', 'd32',
     ['host', 'wine', 'd32'], False, '86% tests passed, 1 tests failed out of 7', ['32-bit deliverables']),
    ('all pass where i386 runs', 'win32', '', '', '',
     ['all'], True, '100% tests passed, 0 tests failed out of 3', []),
    ('a test fails where i386 runs', 'win32', '', 'all', '',
     ['all'], False, '67% tests passed, 1 tests failed out of 3', ['all_case']),
    ('32-bit build fails', 'win64', 'win32', '', '', [], False, None, []),
    ('x86-64 build fails', 'win64', 'win64', '', '', [], False, None, []),
]


def run_case(source, work, case):
    name, arch, build_fail, fail, broken, steps, passes, closing, listed = case
    repo = os.path.join(work, 'repo')
    shutil.rmtree(repo, ignore_errors=True)
    os.makedirs(os.path.join(repo, 'scripts'))
    os.makedirs(os.path.join(work, 'bin'), exist_ok=True)
    shutil.copy(os.path.join(source, 'test.sh'), repo)
    files = {os.path.join(repo, 'scripts', n): '#!/usr/bin/env bash\n' + body for n, body in SCRIPTS.items()}
    files[os.path.join(work, 'bin', 'ctest')] = CTEST
    for path, text in files.items():
        with open(path, 'w') as f:
            f.write(text)
        os.chmod(path, 0o755)
    log = os.path.join(work, 'steps.log')
    open(log, 'w').close()
    env = dict(os.environ, PATH=os.path.join(work, 'bin') + os.pathsep + os.environ['PATH'], STUB_LOG=log,
               STUB_ARCH=arch, STUB_BUILD_FAIL=build_fail, STUB_FAIL=fail, STUB_BROKEN=broken)
    r = subprocess.run(['bash', os.path.join(repo, 'test.sh')], env=env, capture_output=True, text=True, timeout=20)
    with open(log) as f:
        ran = [line.strip() for line in f if not line.startswith('build ')]
    problems = []
    if ran != steps:
        problems.append('steps run: %s, expected %s' % (ran, steps))
    if (r.returncode == 0) != passes:
        problems.append('exit code %d' % r.returncode)
    lines = r.stdout.splitlines()
    if closing is not None:
        percent = [i for i, line in enumerate(lines) if '% tests passed' in line]
        if not percent or lines[percent[-1]] != closing:
            problems.append('last percentage line %r, expected %r' %
                            (lines[percent[-1]] if percent else None, closing))
        tail = '\n'.join(lines[percent[-1]:]) if percent else ''
        for test in listed:
            if test not in tail:
                problems.append('%s not among the failed tests at the end' % test)
        if not passes and lines[-1:] != ['Errors while running CTest']:
            problems.append('last line %r' % lines[-1:])
    if problems:
        print('FAIL: %s: %s' % (name, '; '.join(problems)))
        print('  output:\n    ' + '\n    '.join(lines[-20:]))
        print('  errors:\n    ' + '\n    '.join(r.stderr.splitlines()[-10:]))
        return False
    return True


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        failed = sum(not run_case(source, work, case) for case in CASES)
    print('%d of %d cases passed' % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
