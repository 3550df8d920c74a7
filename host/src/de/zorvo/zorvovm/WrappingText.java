package de.zorvo.zorvovm;

import java.awt.Container;
import java.awt.Dimension;
import java.awt.Insets;

import javax.swing.BorderFactory;
import javax.swing.JTextArea;
import javax.swing.UIManager;

/**
 * A text of the window that wraps at its words: to a width of its own, or to its parent's inner
 * width. Its height is the height of its lines at that width, known when a layout asks for it,
 * so a long text takes more lines and never more width. It reads like a label and takes no focus.
 */
final class WrappingText extends JTextArea {
    private static final long serialVersionUID = 1L;

    /** Pixels, or 0: the parent's inner width (the parent lays it out across its whole width). */
    private final int width;
    /**
     * The same text wrapped out of sight, to measure its height at a width: this one's own views
     * follow the width it is painted at, and a change of theirs lays the window out again.
     */
    private final JTextArea measure = new JTextArea();

    WrappingText(int width) {
        this.width = width;
        setEditable(false);
        setFocusable(false);
        setOpaque(false);
        setForeground(UIManager.getColor("Label.foreground"));
        for (JTextArea area : new JTextArea[] {this, measure}) {
            area.setLineWrap(true);
            area.setWrapStyleWord(true);
            area.setFont(UIManager.getFont("Label.font"));
            area.setBorder(BorderFactory.createEmptyBorder());
        }
    }

    /** Sets the text where it differs: each change lays the window out again. */
    void showText(String text) {
        if (!text.equals(getText())) {
            setText(text);
        }
    }

    @Override
    public Dimension getPreferredSize() {
        return new Dimension(width, heightAt(width > 0 ? width : parentWidth()));
    }

    @Override
    public Dimension getMinimumSize() {
        return getPreferredSize();
    }

    @Override
    public Dimension getMaximumSize() {
        return new Dimension(width > 0 ? width : Integer.MAX_VALUE, getPreferredSize().height);
    }

    private int parentWidth() {
        Container parent = getParent();
        if (parent == null) {
            return 0;
        }
        Insets insets = parent.getInsets();
        return parent.getWidth() - insets.left - insets.right;
    }

    /** The height of the lines at that width; one line a paragraph while no width is known. */
    private int heightAt(int across) {
        if (!measure.getText().equals(getText())) {
            measure.setText(getText());
        }
        measure.setSize(across > 0 ? across : Short.MAX_VALUE, Short.MAX_VALUE);
        return measure.getPreferredSize().height;
    }
}
