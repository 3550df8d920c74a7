package de.zorvo.zorvovm.jvmtest;

import static de.zorvo.zorvovm.jvmtest.ComponentsController.*;

import de.zorvo.zorvovm.platform.HostSettings;

/** A card that answers reads and writes with more bytes than asked (the variant File class first). */
public final class OverreadTest {
    private OverreadTest() {}

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        ComponentsController controller =
                new ComponentsController(HostSettings.defaults().withDataDirectory(TestFiles.freshDataDirectory()));
        Check.equal(0, controller.nativeStartPlatform(), "the platform starts with the over-reading card");
        int[] out = new int[1];
        Check.equal(0, nativeFileOpen("0:/any.txt", 5, out), "a file opened");
        byte[] into = new byte[9];
        Check.equal(0, nativeFileRead(0, 8, into, out), "a read of 8 bytes");
        Check.equal(8, out[0], "the count is cut to the buffer");
        Check.equal(0x42, into[7], "the host's bytes");
        Check.equal(0xEE, into[8] & 0xFF, "nothing written past the buffer");
        Check.equal(0, nativeFileWrite(0, new byte[4], out), "a write of 4 bytes");
        Check.equal(4, out[0], "the written count is cut to what was given");
        Check.finish();
    }
}
