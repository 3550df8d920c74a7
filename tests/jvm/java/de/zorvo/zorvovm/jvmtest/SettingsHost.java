package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.PlatformHost;

/** A host for components a test makes itself: its settings, and interrupt calls run at once. */
class SettingsHost implements PlatformHost {
    private final HostSettings settings;

    SettingsHost(HostSettings settings) {
        this.settings = settings;
    }

    @Override
    public HostSettings getSettings() {
        return settings;
    }

    @Override
    public void interrupt(Runnable call) {
        call.run();
    }
}
