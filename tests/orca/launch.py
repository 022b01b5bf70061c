"""Starts Orca as its own command does, with its debug log on the file given, but leaves every
other Orca of the user alone: the command refuses to start beside one, or kills it when told
to replace it, and the tests of other work trees may be listening to theirs."""

import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w")

from orca import orca  # noqa: E402 (after the log is set, as the command does)

manager = orca.getSettingsManager()
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
