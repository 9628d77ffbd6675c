#!/usr/bin/env python3
"""Fetches the pinned anatomogram drawings and renders the navigator pictures.

Writes assets/navigator_images/*.png and
src/features/navigator/navigator_hot_spots.cpp (the hot-spot table).
"""
import base64
import hashlib
import os
import subprocess
import sys
import tarfile

PACKAGE = '@ebi-gene-expression-group/anatomogram'
VERSION = '2.4.0'
# dist.integrity of the published tarball (npm view ... dist.integrity).
INTEGRITY = ('sha512-J3/jK9ifY0vwy9L0ZFRKKUwfuqRcVqEWvTrBzmz182sAdSdJQnA/'
             'Lv8BDqI1YL7mCMbqzHvUq5jH+sQYKHlYOQ==')
TARBALL = 'ebi-gene-expression-group-anatomogram-2.4.0.tgz'
DRAWINGS = ['homo_sapiens.male.svg', 'homo_sapiens.female.svg']

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CACHE = os.path.join(ROOT, 'tools', 'out', 'navigator_cache')
BUILD = os.path.join(ROOT, 'tools', 'out', 'navigator_build')


def integrity(path):
    with open(path, 'rb') as f:
        return 'sha512-' + base64.b64encode(hashlib.sha512(f.read()).digest()).decode()


def fetch():
    os.makedirs(CACHE, exist_ok=True)
    tgz = os.path.join(CACHE, TARBALL)
    if not os.path.exists(tgz):
        subprocess.run(['npm', 'pack', f'{PACKAGE}@{VERSION}'], cwd=CACHE, check=True,
                       stdout=subprocess.DEVNULL)
    got = integrity(tgz)
    if got != INTEGRITY:
        os.remove(tgz)
        sys.exit(f'{TARBALL}: integrity {got} differs from the pinned {INTEGRITY}')
    svg = os.path.join(CACHE, 'svg-' + VERSION)
    os.makedirs(svg, exist_ok=True)
    with tarfile.open(tgz) as tar:
        for name in DRAWINGS:
            member = tar.getmember('package/lib/svg/' + name)
            with tar.extractfile(member) as src, open(os.path.join(svg, name), 'wb') as dst:
                dst.write(src.read())
    return svg


def main():
    svg = fetch()
    subprocess.run(['cmake', '-S', os.path.dirname(os.path.abspath(__file__)), '-B', BUILD,
                    '-DCMAKE_BUILD_TYPE=Release'], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', BUILD, '-j2'], check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(ROOT, 'assets', 'navigator_images')
    table = os.path.join(ROOT, 'src', 'features', 'navigator', 'navigator_hot_spots.cpp')
    os.makedirs(os.path.dirname(table), exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    subprocess.run([os.path.join(BUILD, 'navigator_pictures'), svg, out, table], check=True, env=env)
    print(f'wrote {out} and {table}')


if __name__ == '__main__':
    main()
