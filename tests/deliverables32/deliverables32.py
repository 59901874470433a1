#!/usr/bin/env python3
"""Runs the real 32-bit deliverables under Wine and checks what they leave.

    deliverables32.py --state DIR --bin DIR CASE

CASE is one of:
  setup      the shared Wine prefix (booted on first use), an Xvfb display
             and a Wine server that stays up for the other cases
  cleanup    ends the server and the display
  export     spectrine's text and XML reports
  gl_demo    a built-in OpenGL demo's row in bench_result.csv
  engine_demo  a 3D-engine demo's row in bench_result.csv
  vk_scene   a scene drawn through the Vulkan plug-in, validation layer on:
             its row in _vorl_benchmark_results.csv
  gtest EXE [ARGS...]  a 32-bit test program (the plug-in loaded by a
             32-bit host, orvanta's window)

Where the kernel runs i386 code the programs run natively; elsewhere each
case runs itself again through scripts/i386-emulated.sh (qemu-user). The
cases share one prefix and one Wine server, so only the first pays for
Wine's start-up in full. What the emulator cannot do is reported as a skip
(exit 77) with its reason, never as a pass.
"""
import argparse
import csv
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, 'scripts')
EMULATED = os.environ.get('I386_EMULATED') == '1'


def fail(message):
    print('FAILED: ' + message)
    sys.exit(1)


def skip(message):
    print('SKIPPED: ' + message)
    sys.exit(SKIP)


def native_i386():
    out = subprocess.run([os.path.join(SCRIPTS, 'arch.sh')], capture_output=True, text=True,
                         env={k: v for k, v in os.environ.items() if k != 'WINE_TEST_ARCH'})
    return out.stdout.strip() == 'win32'


def run_emulated_if_needed():
    """Runs this script again under the emulator where i386 code does not
    run natively; returns only where the case may go on in this process."""
    if EMULATED or native_i386():
        return
    r = subprocess.run([os.path.join(SCRIPTS, 'i386-emulated.sh'), sys.executable] + sys.argv)
    if r.returncode == 125:
        skip('this machine runs no i386 code and the emulator cannot be set up here '
             '(the reason is printed above)')
    sys.exit(r.returncode)


class Wine:
    """The shared prefix, display and server of the cases."""

    def __init__(self, state):
        self.state = os.path.abspath(state)
        self.prefix = os.path.join(self.state, 'prefix')
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEARCH='win64',
                        WINEDEBUG=os.environ.get('WINEDEBUG', '-all'),
                        WINEDLLOVERRIDES='mscoree,mshtml=')
        display = self.read('display')
        if display:
            self.env['DISPLAY'] = ':' + display

    def read(self, name):
        try:
            with open(os.path.join(self.state, name)) as f:
                return f.read().strip()
        except OSError:
            return ''

    def booted(self):
        try:
            with open(os.path.join(self.prefix, 'system.reg')) as f:
                head = f.read(4096)
        except OSError:
            return False
        # wineboot makes the 32-bit half (syswow64) only where 32-bit code
        # runs; a prefix booted without it cannot start a 32-bit program.
        return '#arch=win64' in head and os.path.exists(
            os.path.join(self.prefix, 'drive_c', 'windows', 'syswow64', 'kernel32.dll'))

    def setup(self):
        os.makedirs(self.state, exist_ok=True)
        log = open(os.path.join(self.state, 'setup.log'), 'ab')
        pid = self.read('xvfb.pid')
        if not (pid and os.path.exists('/proc/' + pid) and self.read('display')):
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0',
                                     '1280x1024x24', '-nolisten', 'tcp', '-ac'],
                                    pass_fds=[write_end], stdout=log, stderr=log,
                                    start_new_session=True)
            os.close(write_end)
            display = os.read(read_end, 16).decode().strip()
            os.close(read_end)
            if not display:
                fail('Xvfb did not start')
            with open(os.path.join(self.state, 'xvfb.pid'), 'w') as f:
                f.write(str(xvfb.pid))
            with open(os.path.join(self.state, 'display'), 'w') as f:
                f.write(display)
            self.env['DISPLAY'] = ':' + display
        if not self.booted():
            shutil.rmtree(self.prefix, ignore_errors=True)
            start = time.time()
            env = dict(self.env, WINELOADER='/usr/lib/wine/wine64')
            subprocess.run(['/usr/lib/wine/wine64', 'wineboot', '-i'], env=env, stdout=log,
                           stderr=log, timeout=1500)
            subprocess.run(['wineserver', '-w'], env=env, timeout=600)
            if not self.booted():
                fail('wineboot made no prefix with its 32-bit half in %s (see %s)'
                     % (self.prefix, log.name))
            print('prefix booted in %.0f s' % (time.time() - start))
        # One server for every case, with its output away from CTest's pipes.
        subprocess.Popen(['wineserver', '-p'], env=self.env, stdout=log, stderr=log,
                         stdin=subprocess.DEVNULL, start_new_session=True).wait()
        print('prefix %s, display %s' % (self.prefix, self.env.get('DISPLAY')))

    def cleanup(self):
        if os.path.isdir(self.prefix):
            subprocess.run(['wineserver', '-k'], env=self.env, timeout=60)
        pid = self.read('xvfb.pid')
        if pid:
            try:
                os.kill(int(pid), signal.SIGTERM)
            except (OSError, ValueError):
                pass
            os.unlink(os.path.join(self.state, 'xvfb.pid'))

    def run(self, exe, args, cwd, timeout, extra_env=None):
        """Runs a program to its end; returns (exit code, output). Its output
        goes through a file: Wine's services that it may start keep theirs
        open long after it ends."""
        if not self.booted() or 'DISPLAY' not in self.env:
            fail('no shared prefix: the setup case has not run')
        out_path = os.path.join(cwd, '.wine-output.txt')
        env = dict(self.env, **(extra_env or {}))
        start = time.time()
        with open(out_path, 'wb') as out:
            p = subprocess.Popen(['wine', exe] + args, cwd=cwd, env=env, stdout=out,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 start_new_session=True)
            try:
                rc = p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                rc = None
        with open(out_path, 'rb') as f:
            output = f.read().decode('latin-1')
        print('$ %s %s  (%.0f s, exit %s)' % (os.path.basename(exe), ' '.join(args),
                                               time.time() - start, rc))
        if output.strip():
            print(output.rstrip())
        if rc is None:
            fail('%s did not end within %d s' % (os.path.basename(exe), timeout))
        return rc, output


def staged_program(bin_dir, work, name):
    """A copy of the installation folder: the demos write their rows beside
    the program, so parallel cases each get their own."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(bin_dir, folder, ignore=shutil.ignore_patterns('*.csv', '_log.txt'))
    return folder


def read_rows(path):
    if not os.path.exists(path):
        fail('%s was not written' % os.path.basename(path))
    with open(path, newline='', encoding='latin-1') as f:
        rows = list(csv.reader(f))
    if len(rows) < 2:
        fail('%s has no row under its header: %r' % (os.path.basename(path), rows))
    return rows[0], rows[1:]


def check_bench_row(folder, result_name):
    header, rows = read_rows(os.path.join(folder, 'bench_result.csv'))
    if len(header) != 19:
        fail('bench_result.csv header has %d columns: %r' % (len(header), header))
    named = [r for r in rows if len(r) == 19 and r[7] == result_name]
    if len(named) != 1:
        fail('no single row named %s: %r' % (result_name, rows))
    row = dict(zip(header, named[0]))
    avg = float(row['AVG FPS'])
    if not avg > 0:
        fail('the row gives no frames: %r' % row)
    print('row: %s, %sx%s, %.1f FPS' % (result_name, row['width'], row['height'], avg))


def case_export(wine, args):
    folder = staged_program(args.bin, args.work, 'export')
    out_dir = os.path.join(folder, 'out')
    os.makedirs(out_dir)
    rc, output = wine.run(os.path.join(folder, 'spectrine.exe'),
                          ['/exp_txt_report', '/exp_xml_report'], out_dir, args.timeout)
    if rc != 0:
        fail('the export exited with %s' % rc)
    txt = glob.glob(os.path.join(out_dir, '_report_*.txt'))
    xml = glob.glob(os.path.join(out_dir, '_report_*.xml'))
    if len(txt) != 1 or len(xml) != 1:
        fail('expected one text and one XML report, found %r' % os.listdir(out_dir))
    lint = subprocess.run(['xmllint', '--noout', xml[0]], capture_output=True, text=True)
    if lint.returncode != 0:
        fail('the XML report is not well formed: %s' % lint.stderr)
    with open(txt[0], encoding='latin-1') as f:
        text = f.read()
    with open(xml[0], encoding='latin-1') as f:
        xml_text = f.read()
    for needle in ('Wine Adapter', 'llvmpipe'):
        if needle not in text or needle not in xml_text:
            fail('the reports do not name "%s"' % needle)
    print('reports: %s (%d bytes), %s (%d bytes, well formed)' % (
        os.path.basename(txt[0]), len(text), os.path.basename(xml[0]), len(xml_text)))


# How long each demo runs: long enough for whole seconds of frames when the
# emulator's first frames are slow.
DEMO_MS = 6000

# Built-in demos that end by themselves and add their row to bench_result.csv:
# case -> (start option, result name).
BENCH_DEMOS = {
    'gl_demo': ('/start_demo_gl3_triangle', 'GL3_TriangleOfDeath'),  # the renderer kit
    'engine_demo': ('/start_demo_gl2_simple_torus', 'GL_SimpleTorus'),  # the 3D engine
}


def case_bench_demo(wine, args):
    option, result_name = BENCH_DEMOS[args.case]
    folder = staged_program(args.bin, args.work, args.case)
    rc, _ = wine.run(os.path.join(folder, 'spectrine.exe'),
                     [option, '/bench_duration=%d' % DEMO_MS, '/bench_log_results', '/close_app_end_of_demo'],
                     folder, args.timeout)
    if rc != 0:
        fail('spectrine exited with %s' % rc)
    check_bench_row(folder, result_name)


def case_vk_scene(wine, args):
    folder = staged_program(args.bin, args.work, 'vk_scene')
    rc, output = wine.run(os.path.join(folder, 'spectrine.exe'),
                          ['/run_vorl_demo=vk_triangle', '/benchmark_duration=%d' % DEMO_MS,
                           '/benchmark_log_results'], folder, args.timeout,
                          {'VK_INSTANCE_LAYERS': 'VK_LAYER_KHRONOS_validation'})
    if 'Validation Error' in output:
        fail('the validation layer reported errors')
    if rc != 0:
        fail('spectrine exited with %s' % rc)
    header, rows = read_rows(os.path.join(folder, '_vorl_benchmark_results.csv'))
    row = dict(zip(header, rows[-1]))
    if row.get('demo_name') != 'vk_triangle' or not row.get('api_version', '').startswith('Vulkan'):
        fail('the row is not a Vulkan scene: %r' % row)
    if not int(row.get('score', '0')) > 0:
        fail('the scene drew no frames: %r' % row)
    print('row: %s on %s (%s), %s frames' % (row['demo_name'], row['renderer'],
                                              row['api_version'], row['score']))


def case_gtest(wine, args):
    exe = os.path.abspath(args.rest[0])
    rc, output = wine.run(exe, args.rest[1:], os.path.dirname(exe), args.timeout,
                          {'TESTDRV_TIMEOUT_SCALE': '10' if EMULATED else '1'})
    if rc != 0 or '[  PASSED  ]' not in output:
        fail('%s exited with %s' % (os.path.basename(exe), rc))


CASES = {'export': case_export, 'gl_demo': case_bench_demo, 'engine_demo': case_bench_demo,
         'vk_scene': case_vk_scene, 'gtest': case_gtest}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--state', required=True, help='the shared prefix and display')
    parser.add_argument('--bin', required=True, help='the installation folder')
    parser.add_argument('--work', help='where the cases stage their programs')
    parser.add_argument('--timeout', type=int, default=480, help='seconds a program may run')
    parser.add_argument('case', choices=['setup', 'cleanup'] + sorted(CASES))
    parser.add_argument('rest', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.work = os.path.abspath(args.work or os.path.join(args.state, 'work'))
    if args.case == 'cleanup':
        Wine(args.state).cleanup()
        return 0
    run_emulated_if_needed()
    if not os.path.exists('/usr/lib/wine/wine'):
        skip("Wine's 32-bit loader is missing (package wine32:i386)")
    wine = Wine(args.state)
    if args.case == 'setup':
        wine.setup()
    else:
        os.makedirs(args.work, exist_ok=True)
        CASES[args.case](wine, args)
    print('passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
