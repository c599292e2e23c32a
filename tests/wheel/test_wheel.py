"""The distributed wheel: one stable-ABI build for Linux x86-64 that carries
every library it needs, and the module the suite runs against is the one it
installed. DADEDUZEVOV_WHEEL names the wheel file."""
import os
import subprocess
import sys
import sysconfig
import zipfile
from pathlib import Path

import pytest

import dadeduzevov

WHEEL = Path(os.environ["DADEDUZEVOV_WHEEL"])

# What a manylinux platform provides: the C runtime, the C++ runtime and the
# dynamic loader. Anything else must travel inside the wheel.
RUNTIME = {
    "libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
    "libstdc++.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2",
}


def needed(path):
    """The DT_NEEDED entries of an ELF file, in order."""
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", str(path)],
                             capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].split("]", 1)[0]
            for line in dynamic.splitlines() if "(NEEDED)" in line]


@pytest.fixture(scope="module")
def unpacked(tmp_path_factory):
    folder = tmp_path_factory.mktemp("wheel")
    with zipfile.ZipFile(WHEEL) as archive:
        archive.extractall(folder)
    return folder


def test_wheel_is_one_abi3_build_for_linux_x86_64():
    name, version, python_tag, abi_tag, platform_tag = WHEEL.stem.split("-")
    assert (name, version, python_tag, abi_tag) == ("dadeduzevov", "1.2.1", "cp311", "abi3")
    assert platform_tag.startswith("manylinux_") and platform_tag.endswith("_x86_64")
    with zipfile.ZipFile(WHEEL) as archive:
        wheel_info = archive.read("dadeduzevov-1.2.1.dist-info/WHEEL").decode()
    assert f"Tag: cp311-abi3-{platform_tag}" in wheel_info.splitlines()


def test_extension_needs_only_the_runtime_and_the_bundled_libraries(unpacked):
    bundled = {p.name for p in (unpacked / "dadeduzevov.libs").iterdir()}
    extensions = list(unpacked.glob("*.so"))
    assert [p.name for p in extensions] == ["dadeduzevov.abi3.so"]
    # Every ELF file of the wheel: the extension and each bundled library.
    for elf in extensions + [unpacked / "dadeduzevov.libs" / b for b in bundled]:
        outside = [lib for lib in needed(elf) if lib not in RUNTIME | bundled]
        assert outside == [], f"{elf.name} needs {outside}"
    assert any(lib.startswith("libre2") for lib in bundled)


def test_module_under_test_is_the_installed_wheel():
    site = Path(sysconfig.get_paths()["platlib"]).resolve()
    assert Path(dadeduzevov.__file__).resolve() == site / "dadeduzevov.abi3.so"
    assert Path(sys.prefix).resolve() != Path(sys.base_prefix).resolve()  # a virtual environment
    assert dadeduzevov.__version__ == "1.2.1"
    assert dadeduzevov.analyze("import apache_beam as beam\n").startswith("[")


def test_the_installed_extension_resolves_its_libraries_inside_the_wheel():
    resolved = subprocess.run(["ldd", dadeduzevov.__file__], capture_output=True, text=True,
                              check=True).stdout
    site = str(Path(dadeduzevov.__file__).resolve().parent)
    for line in resolved.splitlines():
        library = os.path.basename(line.split()[0])
        if library in RUNTIME or library.startswith("linux-vdso"):
            continue
        assert "=> " + site + "/dadeduzevov.libs/" in line, line
        assert "not found" not in line
