#!/usr/bin/env python3
"""The native layer check's rules, one case a row."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_native_layers import layer_refusal, root_refusal  # noqa: E402

# (including file, include, refused)
LAYER_CASES = [
    ("native/app/app_commands.cpp", "recording/recording_commands.h", False),
    ("native/app/startup.cpp", "shell/shell.h", False),
    ("native/recording/recording_manager.cpp", "lib/result.h", False),
    ("native/recording/audio_thread.cpp", "platform/nemba_capture.h", False),
    ("native/recording/audio_thread.cpp", "system_audio/system_audio_capture.h", False),
    ("native/recording/m4a/m4a_compressor.cpp", "recording/wav_reader.h", False),
    ("native/recording_opus/opus_compressor.cpp", "recording/wav_reader.h", False),
    ("native/shell/shell.cpp", "config/app_context.h", False),
    ("native/platform/fake/fake_server.cpp", "platform/fake/fake_state.h", False),
    ("native/recording/tests/mixer_test.cpp", "lib/tests/fake_app.h", False),
    ("native/recording/bench/mic_bench.cpp", "platform/fake/fake_capture_control.h", False),
    ("tests/desktop/test_main.cpp", "app/startup.h", False),
    ("native/shell/deep_links.cpp", "nemba_desktop_entry.h", False),
    # a feature another feature's map entry does not name
    ("native/updater/updater.cpp", "recording/recording_manager.h", True),
    ("native/system_audio/self_test.cpp", "recording/wav_writer.h", True),
    # only the root talks to the shell
    ("native/recording/recording_commands.cpp", "shell/shell.h", True),
    # nothing includes the root, tests of a module neither
    ("native/shell/shell.cpp", "app/app_state.h", True),
    ("native/recording/tests/mixer_test.cpp", "app/app_state.h", True),
    # the foundation and the doors look down only
    ("native/lib/log.cpp", "config/app_context.h", True),
    ("native/lib/log.cpp", "recording/recording_manager.h", True),
    ("config/acl.cpp", "shell/shell_command_names.h", True),
    ("native/platform/capture_functions.cpp", "recording/wav_writer.h", True),
    ("native/shell/shell.cpp", "platform/nemba_capture.h", True),
    # test helpers stay in tests
    ("native/recording/recording_manager.cpp", "lib/tests/fake_app.h", True),
    ("native/recording/audio_thread.cpp", "platform/fake/fake_capture_control.h", True),
]

# (include, refused): the fixture tree holds native/lib/result.h and config/acl.h
ROOT_CASES = [
    ("lib/result.h", False),
    ("config/acl.h", False),
    ("nemba_desktop_entry.h", False),
    ("result.h", True),
    ("acl.h", True),
    ("native/lib/result.h", True),
    ("lib/missing.h", True),
]


class LayerRules(unittest.TestCase):
    def test_layer_cases(self):
        for path, name, refused in LAYER_CASES:
            with self.subTest(path=path, include=name):
                self.assertEqual(layer_refusal(path, name) is not None, refused, layer_refusal(path, name))

    def test_root_cases(self):
        with tempfile.TemporaryDirectory() as tree:
            for header in ("native/lib/result.h", "config/acl.h"):
                os.makedirs(os.path.dirname(os.path.join(tree, header)), exist_ok=True)
                open(os.path.join(tree, header), "w").close()
            for name, refused in ROOT_CASES:
                with self.subTest(include=name):
                    self.assertEqual(root_refusal(tree, name) is not None, refused, root_refusal(tree, name))


if __name__ == "__main__":
    unittest.main()
