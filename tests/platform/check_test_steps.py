#!/usr/bin/env python3
"""Host check of ./test.sh's steps, run on a copy of it whose set-up, build
and CTest are stand-ins: a failing build stops at once; a failing test step
hides none of the later ones; every check runs once, with the options given
to test.sh; a step that finds no test fails unless options chose the tests;
the end says what failed, in CTest's own closing lines over all steps, and
the exit code is non-zero.

    check_test_steps.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

# One stand-in ctest over the trees a real build makes. Like CTest 3.25 it
# keeps the last of each option, and finding no test is an error only under
# --no-tests=error. STUB_FAIL names the tests that fail, STUB_BROKEN the runs
# (host, wine, d32 or all) where CTest cannot run at all, STUB_EMPTY the runs
# whose tree holds no test. Each run logs its name and the tests it ran.
CTEST = r'''#!/usr/bin/env python3
import os, re, sys

# Test name and labels. Where i386 cannot run, the x86-64 tree registers the
# host checks of its own build too, as the real one does.
TREES = {
    ('win64', 'build'): {'host_one': 'host', 'host_two': 'host',
                         'd32_one': 'deliverables32', 'd32_two': 'deliverables32'},
    ('win64', 'win64'): {'wine_one': '', 'wine_two': '', 'wine_three': '', 'host_one': 'host', 'host_two': 'host'},
    ('win32', 'build'): {'host_one': 'host', 'host_two': 'host', 'wine_one': '', 'wine_two': '', 'wine_three': '',
                         'd32_one': 'deliverables32', 'd32_two': 'deliverables32'},
}
opt = {}
args = sys.argv[1:]
i = 0
while i < len(args):
    if args[i] in ('--test-dir', '-L', '-LE', '-R', '-E', '-j'):
        opt[args[i]] = args[i + 1]
        i += 2
    else:
        name, _, value = args[i].partition('=')
        opt[name] = value
        i += 1
tree = 'win64' if opt.get('--test-dir', '').endswith('win64') else 'build'
key = {'host': 'host', 'deliverables32': 'd32'}.get(opt.get('-L'), 'wine' if tree == 'win64' else 'all')
env = lambda name: os.environ.get(name, '').split(',')
tests = {} if key in env('STUB_EMPTY') else TREES[(os.environ['STUB_ARCH'], tree)]
chosen = [name for name, label in tests.items()
          if ('-L' not in opt or re.search(opt['-L'], label))
          and ('-LE' not in opt or not re.search(opt['-LE'], label))
          and ('-R' not in opt or re.search(opt['-R'], name))
          and ('-E' not in opt or not re.search(opt['-E'], name))]
with open(os.environ['STUB_LOG'], 'a') as log:
    log.write(' '.join([key] + chosen) + '\n')
if key in env('STUB_BROKEN'):
    print('Failed to change working directory')
    sys.exit(1)
if not chosen:
    print('No tests were found!!!')
    if opt.get('--no-tests') == 'error':
        print('Errors while running CTest')
        sys.exit(8)
    sys.exit(0)
failed = [name for name in chosen if name in env('STUB_FAIL')]
for n, name in enumerate(chosen, 1):
    print('%d/%d Test #%d: %s ...   %s' % (n, len(chosen), n, name, 'Failed' if name in failed else 'Passed'))
passed = len(chosen) - len(failed)
print('\n%d%% tests passed, %d tests failed out of %d\n' % (100 * passed // len(chosen), len(failed), len(chosen)))
print('Total Test time (real) =   1.25 sec')
if failed:
    print('\nThe following tests FAILED:')
    for name in failed:
        print('\t  %d - %s (Failed)' % (chosen.index(name) + 1, name))
    print('Errors while running CTest')
    sys.exit(8)
'''

SCRIPTS = {
    'setup.sh': 'exit 0\n',
    'build.sh': 'echo "build $1" >>"$STUB_LOG"\n[ "$1" != "$STUB_BUILD_FAIL" ]\n',
    'arch.sh': 'echo "$STUB_ARCH"\n',
    'wine-stop.sh': 'exit 0\n',
}

WIN64_STEPS = ['host', 'wine', 'd32']


def case(name, arch='win64', args=(), build_fail='', fail='', broken='', empty='',
         steps=WIN64_STEPS, passes=True, closing=None, listed=()):
    """One run of test.sh: the machine, its options and what the stand-ins
    do; then the steps expected, whether the run passes, CTest's closing
    percentage line over all steps and the failures listed under it."""
    return dict(name=name, arch=arch, args=list(args), build_fail=build_fail, fail=fail, broken=broken,
                empty=empty, steps=steps, passes=passes, closing=closing, listed=listed)


CASES = [
    # Where i386 cannot run: 2 host checks, 3 Wine tests, 2 of the 32-bit label.
    case('all pass where i386 cannot run', closing='100% tests passed, 0 tests failed out of 7'),
    case('host check fails', fail='host_two', passes=False,
         closing='86% tests passed, 1 tests failed out of 7', listed=['host_two']),
    case('Wine suite fails', fail='wine_two', passes=False,
         closing='86% tests passed, 1 tests failed out of 7', listed=['wine_two']),
    case('host check and 32-bit label fail', fail='host_one,d32_two', passes=False,
         closing='71% tests passed, 2 tests failed out of 7', listed=['host_one', 'd32_two']),
    case('32-bit label cannot run', broken='d32', passes=False,
         closing='83% tests passed, 1 tests failed out of 6', listed=['32-bit deliverables']),
    case('the Wine suite finds no test', empty='wine', passes=False,
         closing='80% tests passed, 1 tests failed out of 5', listed=['Wine suite of build/win64 (found no test)']),
    # Options reach every step; a step they leave empty is no failure...
    case('-R picks in every step', args=['-R', '_one'], closing='100% tests passed, 0 tests failed out of 3'),
    case('-R that one step alone matches', args=['-R', 'wine'], closing='100% tests passed, 0 tests failed out of 3'),
    case('-E leaves tests out of every step', args=['-E', 'two'],
         closing='100% tests passed, 0 tests failed out of 4'),
    # ...but a run where no step found one is.
    case('-R that matches nothing', args=['-R', 'nothing'], passes=False,
         closing='0% tests passed, 1 tests failed out of 1', listed=['no step found a test']),
    # A label would replace the steps' own: refused before anything runs.
    case('-L where the steps pick labels', args=['-L', 'host'], steps=[], passes=False),
    case('-LE where the steps pick labels', args=['-LE', 'vulkan'], steps=[], passes=False),
    # Where i386 runs, one run has everything.
    case('all pass where i386 runs', arch='win32', steps=['all'],
         closing='100% tests passed, 0 tests failed out of 7'),
    case('a test fails where i386 runs', arch='win32', fail='wine_one', steps=['all'], passes=False,
         closing='86% tests passed, 1 tests failed out of 7', listed=['wine_one']),
    case('no test where i386 runs', arch='win32', empty='all', steps=['all'], passes=False,
         closing='0% tests passed, 1 tests failed out of 1', listed=['all tests of build/ (found no test)']),
    case('-L where i386 runs', arch='win32', args=['-L', 'host'], steps=['host'],
         closing='100% tests passed, 0 tests failed out of 2'),
    case('32-bit build fails', build_fail='win32', steps=[], passes=False),
    case('x86-64 build fails', build_fail='win64', steps=[], passes=False),
]


def run_case(source, work, c):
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
               STUB_ARCH=c['arch'], STUB_BUILD_FAIL=c['build_fail'], STUB_FAIL=c['fail'],
               STUB_BROKEN=c['broken'], STUB_EMPTY=c['empty'])
    r = subprocess.run(['bash', os.path.join(repo, 'test.sh')] + c['args'], env=env, capture_output=True,
                       text=True, timeout=20)
    with open(log) as f:
        runs = [line.split() for line in f if not line.startswith('build ')]
    ran = [run[0] for run in runs]
    tests = [t for run in runs for t in run[1:]]
    problems = []
    if ran != c['steps']:
        problems.append('steps run: %s, expected %s' % (ran, c['steps']))
    twice = sorted({t for t in tests if tests.count(t) > 1})
    if twice:
        problems.append('run more than once: %s' % ', '.join(twice))
    if (r.returncode == 0) != c['passes']:
        problems.append('exit code %d' % r.returncode)
    lines = r.stdout.splitlines()
    if c['closing'] is not None:
        percent = [i for i, line in enumerate(lines) if '% tests passed' in line]
        if not percent or lines[percent[-1]] != c['closing']:
            problems.append('last percentage line %r, expected %r' %
                            (lines[percent[-1]] if percent else None, c['closing']))
        tail = '\n'.join(lines[percent[-1]:]) if percent else ''
        for test in c['listed']:
            if test not in tail:
                problems.append('%s not among the failed tests at the end' % test)
        if not c['passes'] and lines[-1:] != ['Errors while running CTest']:
            problems.append('last line %r' % lines[-1:])
    if problems:
        print('FAIL: %s: %s' % (c['name'], '; '.join(problems)))
        print('  output:\n    ' + '\n    '.join(lines[-20:]))
        print('  errors:\n    ' + '\n    '.join(r.stderr.splitlines()[-10:]))
        return False
    return True


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        failed = sum(not run_case(source, work, c) for c in CASES)
    print('%d of %d cases passed' % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
