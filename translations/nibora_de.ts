<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BackgroundLoad</name>
    <message>
        <source>Opening %1...</source>
        <translation>%1 wird geöffnet...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Opening Picture</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>The loading was cancelled.</source>
        <translation>Das Laden wurde abgebrochen.</translation>
    </message>
</context>
<context>
    <name>BackgroundSave</name>
    <message>
        <source>Exporting %1...</source>
        <translation>%1 wird exportiert...</translation>
    </message>
    <message>
        <source>Saving %1...</source>
        <translation>%1 wird gespeichert...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Exporting Picture</source>
        <translation>Bild exportieren</translation>
    </message>
    <message>
        <source>Saving Picture</source>
        <translation>Bild speichern</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
</context>
<context>
    <name>BrushCollection</name>
    <message>
        <source>Other</source>
        <translation>Weitere</translation>
    </message>
    <message>
        <source>preview icon: %1</source>
        <translation>Vorschaubild: %1</translation>
    </message>
</context>
<context>
    <name>BrushLibraryDialog</name>
    <message>
        <source>Brush Library</source>
        <translation>Pinselbibliothek</translation>
    </message>
</context>
<context>
    <name>ClosePrompt</name>
    <message>
        <source>Nibora</source>
        <translation>Nibora</translation>
    </message>
    <message>
        <source>Save changes to the picture before closing?</source>
        <translation>Änderungen am Bild vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>A small pen-tablet painting program.</source>
        <translation>Ein kleines Malprogramm für Stifttabletts.</translation>
    </message>
    <message>
        <source>Read INPUT (an OpenRaster file or an image) and write it to &lt;OUTPUT&gt; without showing a window: an .ora file holds the whole picture, any other suffix the visible layers flattened.</source>
        <translation>INPUT (eine OpenRaster-Datei oder ein Bild) lesen und ohne Fenster nach &lt;OUTPUT&gt; schreiben: eine .ora-Datei enthält das ganze Bild, jede andere Endung die sichtbaren Ebenen zu einer vereint.</translation>
    </message>
    <message>
        <source>OUTPUT</source>
        <translation>OUTPUT</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>DATEI</translation>
    </message>
    <message>
        <source>A picture to open at start, or with --export the INPUT.</source>
        <translation>Ein Bild, das beim Start geöffnet wird, oder mit --export die INPUT-Datei.</translation>
    </message>
    <message>
        <source>[FILE]</source>
        <translation>[DATEI]</translation>
    </message>
    <message>
        <source>nibora: --export OUTPUT needs exactly one INPUT file</source>
        <translation>nibora: --export OUTPUT braucht genau eine INPUT-Datei</translation>
    </message>
    <message>
        <source>nibora: --export needs an OUTPUT file</source>
        <translation>nibora: --export braucht eine OUTPUT-Datei</translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation>Zeigt Versionsinformation an.</translation>
    </message>
    <message numerus="yes">
        <source>nibora: opening only the first file, %1; %n other file(s) not opened</source>
        <translation>
            <numerusform>nibora: nur die erste Datei wird geöffnet, %1; %n weitere Datei bleibt ungeöffnet</numerusform>
            <numerusform>nibora: nur die erste Datei wird geöffnet, %1; %n weitere Dateien bleiben ungeöffnet</numerusform>
        </translation>
    </message>
    <message>
        <source>Copyright (C) %1 The Nibora developers</source>
        <translation>Copyright (C) %1 Die Nibora-Entwickler</translation>
    </message>
    <message>
        <source>License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Lizenz GPLv3+: GNU GPL Version 3 oder neuer &lt;https://gnu.org/licenses/gpl.html&gt;.
Dies ist freie Software: Sie dürfen sie ändern und weitergeben.
Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.
</translation>
    </message>
</context>
<context>
    <name>FileCommands</name>
    <message>
        <source>There is not enough memory for the picture.</source>
        <translation>Für das Bild ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>Open Picture</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Save Picture</source>
        <translation>Bild speichern</translation>
    </message>
    <message>
        <source>Export Picture</source>
        <translation>Bild exportieren</translation>
    </message>
    <message>
        <source>Save changes to the picture first?</source>
        <translation>Änderungen am Bild zuerst speichern?</translation>
    </message>
    <message>
        <source>Write-Protected File</source>
        <translation>Schreibgeschützte Datei</translation>
    </message>
    <message>
        <source>%1 is write-protected.</source>
        <translation>%1 ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>Its owner has no permission to write it. Replace it anyway? The new file keeps its permissions.</source>
        <translation>Ihr Besitzer darf sie nicht schreiben. Trotzdem ersetzen? Die neue Datei behält ihre Zugriffsrechte.</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Images (%1)</source>
        <translation>Bilder (%1)</translation>
    </message>
    <message>
        <source>OpenRaster pictures (*.ora)</source>
        <translation>OpenRaster-Bilder (*.ora)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Open Recent</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>%1 is no longer there; it is taken off the recent files.</source>
        <translation>%1 ist nicht mehr vorhanden und wird aus den zuletzt geöffneten Dateien entfernt.</translation>
    </message>
</context>
<context>
    <name>FileSaveTarget</name>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Der Ordner %1 existiert nicht.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 ist kein Ordner.</translation>
    </message>
    <message>
        <source>It is a folder.</source>
        <translation>Es ist ein Ordner.</translation>
    </message>
    <message>
        <source>No permission to write in the folder %1.</source>
        <translation>Keine Berechtigung, in den Ordner %1 zu schreiben.</translation>
    </message>
    <message>
        <source>Could not write the file: %1.</source>
        <translation>Die Datei konnte nicht geschrieben werden: %1.</translation>
    </message>
    <message>
        <source>No file name given.</source>
        <translation>Kein Dateiname angegeben.</translation>
    </message>
    <message>
        <source>It is not a regular file; Nibora saves only over regular files.</source>
        <translation>Es ist keine reguläre Datei; Nibora speichert nur über reguläre Dateien.</translation>
    </message>
    <message>
        <source>The file belongs to another user (%1); Nibora does not replace other users&apos; files. Save it under another name.</source>
        <translation>Die Datei gehört einem anderen Benutzer (%1); Nibora ersetzt keine Dateien anderer Benutzer. Speichern Sie sie unter einem anderen Namen.</translation>
    </message>
    <message>
        <source>The file is write-protected (it has no write permission for its owner).</source>
        <translation>Die Datei ist schreibgeschützt (ihr Besitzer hat kein Schreibrecht).</translation>
    </message>
    <message>
        <source>Could not write the file: the system accepted no more bytes after %1 of %2.</source>
        <translation>Die Datei konnte nicht geschrieben werden: Das System nahm nach %1 von %2 Bytes keine weiteren an.</translation>
    </message>
</context>
<context>
    <name>FiveLayerMapping</name>
    <message numerus="yes">
        <source>%n layer(s) with a blend mode were merged into the layer below.</source>
        <translation>
            <numerusform>%n Ebene mit einem Mischmodus wurde mit der Ebene darunter vereint.</numerusform>
            <numerusform>%n Ebenen mit einem Mischmodus wurden mit der Ebene darunter vereint.</numerusform>
        </translation>
    </message>
    <message>
        <source>The picture has %1 layers; layers %2 to %1 were merged into L%2.</source>
        <translation>Das Bild hat %1 Ebenen; die Ebenen %2 bis %1 wurden zu L%2 vereint.</translation>
    </message>
</context>
<context>
    <name>ImageSourceFile</name>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>You are not allowed to read the file.</source>
        <translation>Sie dürfen die Datei nicht lesen.</translation>
    </message>
    <message>
        <source>The file&apos;s name is too long.</source>
        <translation>Der Name der Datei ist zu lang.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Es ist keine reguläre Datei.</translation>
    </message>
</context>
<context>
    <name>JournalFile</name>
    <message>
        <source>it is a symbolic link, not a file</source>
        <translation>es ist ein symbolischer Link, keine Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>JournalReader</name>
    <message>
        <source>there is not enough memory for it</source>
        <translation>dafür ist nicht genug Speicher da</translation>
    </message>
    <message>
        <source>there is not enough memory for it: the picture needs %1 MiB, and Nibora&apos;s limit for the picture is %2 MiB</source>
        <translation>dafür ist nicht genug Speicher da: Das Bild braucht %1 MiB, und Niboras Grenze für das Bild ist %2 MiB</translation>
    </message>
    <message>
        <source>it is not a recovery journal</source>
        <translation>es ist kein Wiederherstellungsjournal</translation>
    </message>
    <message>
        <source>it ends before its first record is complete</source>
        <translation>es endet, bevor sein erster Eintrag vollständig ist</translation>
    </message>
    <message>
        <source>it is damaged at record %1</source>
        <translation>es ist bei Eintrag %1 beschädigt</translation>
    </message>
    <message>
        <source>it is %1 GiB, far more than a recovery journal holds</source>
        <translation>es ist %1 GiB groß, weit mehr, als ein Wiederherstellungsjournal enthält</translation>
    </message>
</context>
<context>
    <name>JournalRecord</name>
    <message>
        <source>its current layer %1 does not exist</source>
        <translation>seine aktuelle Ebene %1 gibt es nicht</translation>
    </message>
    <message>
        <source>a layer of %1 x %2 pixels is not one a picture can have</source>
        <translation>eine Ebene von %1 x %2 Pixeln kann kein Bild haben</translation>
    </message>
    <message>
        <source>some of its pixels lie outside their layer</source>
        <translation>einige seiner Pixel liegen außerhalb ihrer Ebene</translation>
    </message>
    <message>
        <source>it would hold %1 MiB of pixels, more than a journal record can</source>
        <translation>er enthielte %1 MiB Pixel, mehr als ein Journaleintrag fassen kann</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Speicher</translation>
    </message>
    <message>
        <source>it could not be compressed</source>
        <translation>er konnte nicht komprimiert werden</translation>
    </message>
</context>
<context>
    <name>JournalWriter</name>
    <message>
        <source>the journal has no start</source>
        <translation>das Journal hat keinen Anfang</translation>
    </message>
    <message>
        <source>its folder could not be synced to the disk</source>
        <translation>sein Ordner konnte nicht auf die Platte geschrieben werden</translation>
    </message>
    <message>
        <source>the journal could not be read back</source>
        <translation>das Journal konnte nicht zurückgelesen werden</translation>
    </message>
    <message>
        <source>a record cannot be written: %1</source>
        <translation>ein Eintrag kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>a record of %1 MiB is more than the journal can hold</source>
        <translation>ein Eintrag von %1 MiB ist mehr, als das Journal fassen kann</translation>
    </message>
    <message>
        <source>the journal could not be read back: %1</source>
        <translation>das Journal konnte nicht zurückgelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>LayerGrowth</name>
    <message>
        <source>There is not enough memory for layers of that size.</source>
        <translation>Für Ebenen dieser Größe ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>The picture would be %1 x %2 pixels; Nibora&apos;s layers have at most %3 pixels a side, the most a PNG file holds.</source>
        <translation>Das Bild wäre %1 x %2 Pixel groß; Niboras Ebenen haben höchstens %3 Pixel je Seite, so viel, wie eine PNG-Datei fasst.</translation>
    </message>
</context>
<context>
    <name>LayerImageFile</name>
    <message>
        <source>The JPEG file has more than %1 scans, far more than any encoder writes; decoding it would take very long.</source>
        <translation>Die JPEG-Datei hat mehr als %1 Scans, weit mehr, als ein Encoder schreibt; sie zu dekodieren würde sehr lange dauern.</translation>
    </message>
    <message>
        <source>The loading was cancelled.</source>
        <translation>Das Laden wurde abgebrochen.</translation>
    </message>
    <message>
        <source>It is not a picture, or not in a format Nibora reads.</source>
        <translation>Es ist kein Bild oder keines in einem Format, das Nibora liest.</translation>
    </message>
    <message>
        <source>The picture is damaged (%1).</source>
        <translation>Das Bild ist beschädigt (%1).</translation>
    </message>
    <message>
        <source>The file is cut short.</source>
        <translation>Die Datei ist abgeschnitten.</translation>
    </message>
    <message>
        <source>There is not enough memory for the picture.</source>
        <translation>Für das Bild ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>No file name was given.</source>
        <translation>Es wurde kein Dateiname angegeben.</translation>
    </message>
    <message>
        <source>Nibora cannot write pictures in the format &quot;%1&quot;.</source>
        <translation>Nibora kann keine Bilder im Format „%1“ schreiben.</translation>
    </message>
    <message>
        <source>The picture could not be encoded (%1).</source>
        <translation>Das Bild konnte nicht kodiert werden (%1).</translation>
    </message>
</context>
<context>
    <name>LibraryBrush</name>
    <message>
        <source>not a brush of version %1</source>
        <translation>kein Pinsel der Version %1</translation>
    </message>
    <message>
        <source>no settings</source>
        <translation>keine Einstellungen</translation>
    </message>
    <message>
        <source>damaged setting %1</source>
        <translation>beschädigte Einstellung %1</translation>
    </message>
    <message>
        <source>damaged input %1 of %2</source>
        <translation>beschädigte Eingabe %1 von %2</translation>
    </message>
    <message>
        <source>not a brush</source>
        <translation>kein Pinsel</translation>
    </message>
    <message>
        <source>not a brush libmypaint reads</source>
        <translation>kein Pinsel, den libmypaint liest</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Nibora</source>
        <translation>Nibora</translation>
    </message>
    <message>
        <source>Not Enough Memory</source>
        <translation>Nicht genug Speicher</translation>
    </message>
    <message>
        <source>The picture keeps its size.</source>
        <translation>Das Bild behält seine Größe.</translation>
    </message>
    <message>
        <source>&amp;Brush Color...</source>
        <translation>&amp;Pinselfarbe...</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Layer opacity...</source>
        <translation>Ebenen&amp;deckkraft...</translation>
    </message>
    <message>
        <source>&amp;Pressure</source>
        <translation>&amp;Druck</translation>
    </message>
    <message>
        <source>&amp;Tilt</source>
        <translation>&amp;Neigung</translation>
    </message>
    <message>
        <source>Opaque with the pen upright, fading to a quarter as it leans to 60 degrees</source>
        <translation>Deckend bei aufrechtem Stift, bis auf ein Viertel verblassend, wenn er sich bis 60 Grad neigt</translation>
    </message>
    <message>
        <source>No Alpha Channel</source>
        <translation>Kein Alphakanal</translation>
    </message>
    <message>
        <source>&amp;Vertical Tilt</source>
        <translation>&amp;Vertikale Neigung</translation>
    </message>
    <message>
        <source>Saturation from the pen&apos;s tilt toward you: none at 60 degrees away, half upright, full at 60 degrees toward you</source>
        <translation>Sättigung aus der Neigung des Stifts zu Ihnen hin: keine bei 60 Grad von Ihnen weg, halbe aufrecht, volle bei 60 Grad zu Ihnen hin</translation>
    </message>
    <message>
        <source>&amp;Horizontal Tilt</source>
        <translation>&amp;Horizontale Neigung</translation>
    </message>
    <message>
        <source>Saturation from the pen&apos;s sideways tilt: none at 60 degrees left, half upright, full at 60 degrees right</source>
        <translation>Sättigung aus der seitlichen Neigung des Stifts: keine bei 60 Grad nach links, halbe aufrecht, volle bei 60 Grad nach rechts</translation>
    </message>
    <message>
        <source>&amp;No Color Saturation</source>
        <translation>&amp;Keine Farbsättigung</translation>
    </message>
    <message>
        <source>Like a pencil on its side: 1 pixel upright, one pixel more for every 3 degrees the pen leans, 21 pixels at 60 degrees</source>
        <translation>Wie ein schräg gehaltener Bleistift: 1 Pixel aufrecht, ein Pixel mehr je 3 Grad Neigung, 21 Pixel bei 60 Grad</translation>
    </message>
    <message>
        <source>&amp;Fixed</source>
        <translation>&amp;Fest</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Öffnen...</translation>
    </message>
    <message>
        <source>Sa&amp;ve</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Export Picture...</source>
        <translation>Bild &amp;exportieren...</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>A&amp;bout</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Über &amp;Qt</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Brush</source>
        <translation>&amp;Pinsel</translation>
    </message>
    <message>
        <source>&amp;Layers</source>
        <translation>&amp;Ebenen</translation>
    </message>
    <message>
        <source>&amp;Tablet</source>
        <translation>&amp;Tablett</translation>
    </message>
    <message>
        <source>&amp;Line Width</source>
        <translation>&amp;Linienbreite</translation>
    </message>
    <message>
        <source>&amp;Alpha Channel</source>
        <translation>&amp;Alphakanal</translation>
    </message>
    <message>
        <source>&amp;Color Saturation</source>
        <translation>&amp;Farbsättigung</translation>
    </message>
    <message>
        <source>Opacity of middle layer 0-255</source>
        <translation>Deckkraft der mittleren Ebene 0-255</translation>
    </message>
    <message>
        <source>opacity:</source>
        <translation>Deckkraft:</translation>
    </message>
    <message>
        <source>About Nibsora</source>
        <translation>Über Nibora</translation>
    </message>
    <message>
        <source>This program shows how a pen tablet is used with Qt: pen pressure drives the opacity and the width of every stroke.

Adapted for the pen device by the Nibora developers.</source>
        <translation>Dieses Programm zeigt, wie ein Stifttablett mit Qt benutzt wird: Der Druck des Stifts bestimmt Deckkraft und Breite jedes Strichs.

Für das Stiftgerät angepasst von den Nibora-Entwicklern.</translation>
    </message>
    <message>
        <source>Coof of reduction of preassure</source>
        <translation>Koeffizient der Druckverringerung</translation>
    </message>
    <message>
        <source>coof:</source>
        <translation>Koeff.:</translation>
    </message>
    <message>
        <source>Min width</source>
        <translation>Mindestbreite</translation>
    </message>
    <message>
        <source>min width:</source>
        <translation>Mindestbreite:</translation>
    </message>
    <message>
        <source>Min opacity</source>
        <translation>Mindestdeckkraft</translation>
    </message>
    <message>
        <source>min opacity:</source>
        <translation>Mindestdeckkraft:</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Neu...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>Ctrl+Shift+Z</source>
        <translation>Ctrl+Shift+Z</translation>
    </message>
    <message>
        <source>Ctrl+Y</source>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Fit Picture</source>
        <translation>Bild &amp;einpassen</translation>
    </message>
    <message>
        <source>Ctrl+0</source>
        <translation>Ctrl+0</translation>
    </message>
    <message>
        <source>&amp;Actual Pixels</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>Ctrl+1</source>
        <translation>Ctrl+1</translation>
    </message>
    <message>
        <source>Rotate &amp;Left</source>
        <translation>Nach &amp;links drehen</translation>
    </message>
    <message>
        <source>Ctrl+[</source>
        <translation>Ctrl+[</translation>
    </message>
    <message>
        <source>Rotate &amp;Right</source>
        <translation>Nach &amp;rechts drehen</translation>
    </message>
    <message>
        <source>Ctrl+]</source>
        <translation>Ctrl+]</translation>
    </message>
    <message>
        <source>Ctrl+\</source>
        <translation>Ctrl+\</translation>
    </message>
    <message>
        <source>&amp;Mirror View</source>
        <translation>Ansicht &amp;spiegeln</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Show &amp;Panel</source>
        <translation>&amp;Werkzeugleiste zeigen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Rese&amp;t Rotation</source>
        <translation>Drehung &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>Ctrl+Tab</source>
        <translation>Ctrl+Tab</translation>
    </message>
    <message>
        <source>F&amp;ull Screen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>Brush %1</source>
        <translation>Pinsel %1</translation>
    </message>
    <message>
        <source>Brush &amp;Library...</source>
        <translation>Pinsel&amp;bibliothek...</translation>
    </message>
    <message>
        <source>Paint with a brush of the MyPaint collection</source>
        <translation>Mit einem Pinsel der MyPaint-Sammlung malen</translation>
    </message>
    <message>
        <source>No brushes were found in %1.</source>
        <translation>In %1 wurden keine Pinsel gefunden.</translation>
    </message>
    <message>
        <source>These brushes cannot be used and are left out:
%1</source>
        <translation>Diese Pinsel sind nicht verwendbar und werden ausgelassen:
%1</translation>
    </message>
    <message>
        <source>Brush Library</source>
        <translation>Pinselbibliothek</translation>
    </message>
    <message>
        <source>The brush %1 cannot be used: %2</source>
        <translation>Der Pinsel %1 ist nicht verwendbar: %2</translation>
    </message>
    <message>
        <source>&amp;Thinner</source>
        <translation>&amp;Dünner</translation>
    </message>
    <message>
        <source>[</source>
        <translation>[</translation>
    </message>
    <message>
        <source>T&amp;hicker</source>
        <translation>D&amp;icker</translation>
    </message>
    <message>
        <source>]</source>
        <translation>]</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Copy Picture</source>
        <translation>&amp;Bild kopieren</translation>
    </message>
    <message>
        <source>Ctrl+Shift+C</source>
        <translation>Ctrl+Shift+C</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
</context>
<context>
    <name>MemoryBudget</name>
    <message>
        <source>The picture would be larger than any image Nibora can hold.</source>
        <translation>Das Bild wäre größer als jedes Bild, das Nibora halten kann.</translation>
    </message>
    <message>
        <source>The picture would need %1 MiB more memory, beyond Nibora&apos;s limit of %2 MiB for the picture (%3 MiB are in use).</source>
        <translation>Das Bild bräuchte %1 MiB mehr Speicher, über Niboras Grenze von %2 MiB für das Bild hinaus (%3 MiB sind belegt).</translation>
    </message>
</context>
<context>
    <name>NewPictureDialog</name>
    <message>
        <source>New Picture</source>
        <translation>Neues Bild</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>&amp;Breite:</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>&amp;Höhe:</translation>
    </message>
</context>
<context>
    <name>OpenRasterReader</name>
    <message>
        <source>It is a folder.</source>
        <translation>Es ist ein Ordner.</translation>
    </message>
    <message>
        <source>The file is too large (%1 bytes, at most %2).</source>
        <translation>Die Datei ist zu groß (%1 Bytes, höchstens %2).</translation>
    </message>
    <message>
        <source>Could not read it (%1).</source>
        <translation>Sie konnte nicht gelesen werden (%1).</translation>
    </message>
    <message>
        <source>The file is too large (at most %1 bytes).</source>
        <translation>Die Datei ist zu groß (höchstens %1 Bytes).</translation>
    </message>
    <message>
        <source>It is not an OpenRaster file: its mimetype is not image/openraster.</source>
        <translation>Es ist keine OpenRaster-Datei: ihr mimetype ist nicht image/openraster.</translation>
    </message>
    <message>
        <source>It is not an OpenRaster file: stack.xml is missing.</source>
        <translation>Es ist keine OpenRaster-Datei: stack.xml fehlt.</translation>
    </message>
    <message>
        <source>The picture is too large: %1 x %2 pixels, Nibora reads at most %3 pixels.</source>
        <translation>Das Bild ist zu groß: %1 x %2 Pixel, Nibora liest höchstens %3 Pixel.</translation>
    </message>
    <message>
        <source>There is not enough memory for the picture.</source>
        <translation>Für das Bild ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>Stack.xml declares a document type, which OpenRaster does not use.</source>
        <translation>Stack.xml deklariert einen Dokumenttyp, den OpenRaster nicht verwendet.</translation>
    </message>
    <message>
        <source>Stack.xml does not describe an image.</source>
        <translation>Stack.xml beschreibt kein Bild.</translation>
    </message>
    <message>
        <source>Stack.xml gives no valid picture size.</source>
        <translation>Stack.xml gibt keine gültige Bildgröße an.</translation>
    </message>
    <message>
        <source>The picture is too large: %1 x %2 pixels, Nibora reads at most %3 pixels a side.</source>
        <translation>Das Bild ist zu groß: %1 x %2 Pixel, Nibora liest höchstens %3 Pixel je Seite.</translation>
    </message>
    <message>
        <source>Stack.xml holds no stack of layers.</source>
        <translation>Stack.xml enthält keinen Ebenenstapel.</translation>
    </message>
    <message>
        <source>Stack.xml is malformed (line %1: %2).</source>
        <translation>Stack.xml ist fehlerhaft (Zeile %1: %2).</translation>
    </message>
    <message>
        <source>The picture has more than %1 layers.</source>
        <translation>Das Bild hat mehr als %1 Ebenen.</translation>
    </message>
    <message>
        <source>Stacks of layers are nested more than %1 deep.</source>
        <translation>Ebenenstapel sind mehr als %1 Stufen tief verschachtelt.</translation>
    </message>
    <message>
        <source>a stack</source>
        <translation>ein Stapel</translation>
    </message>
    <message>
        <source>a layer</source>
        <translation>eine Ebene</translation>
    </message>
    <message>
        <source>Layer %1 lies at %2 = %3, beyond the limit of %4 pixels.</source>
        <translation>Ebene %1 liegt bei %2 = %3, jenseits der Grenze von %4 Pixeln.</translation>
    </message>
    <message>
        <source>Layer %1 lies at (%2, %3), beyond the limit of %4 pixels.</source>
        <translation>Ebene %1 liegt bei (%2, %3), jenseits der Grenze von %4 Pixeln.</translation>
    </message>
    <message>
        <source>Layer %1 names no file.</source>
        <translation>Ebene %1 nennt keine Datei.</translation>
    </message>
    <message>
        <source>Layer %1 refers to %2, outside the file.</source>
        <translation>Ebene %1 verweist auf %2, außerhalb der Datei.</translation>
    </message>
    <message>
        <source>Layer %1 is too large: %2 x %3 pixels, Nibora reads at most %4 pixels.</source>
        <translation>Ebene %1 ist zu groß: %2 x %3 Pixel, Nibora liest höchstens %4 Pixel.</translation>
    </message>
    <message>
        <source>Layer %1 is missing from the file (%2).</source>
        <translation>Ebene %1 fehlt in der Datei (%2).</translation>
    </message>
    <message>
        <source>Layer %1 is too large: %2 bytes, Nibora reads at most %3.</source>
        <translation>Ebene %1 ist zu groß: %2 Bytes, Nibora liest höchstens %3.</translation>
    </message>
    <message>
        <source>Layer %1: %2</source>
        <translation>Ebene %1: %2</translation>
    </message>
    <message>
        <source>Layer %1 is not a PNG image or is damaged.</source>
        <translation>Ebene %1 ist kein PNG-Bild oder beschädigt.</translation>
    </message>
    <message>
        <source>The picture&apos;s layer files are too large together: Nibora reads at most %1 bytes and %2 pixels of them.</source>
        <translation>Die Ebenendateien des Bildes sind zusammen zu groß: Nibora liest höchstens %1 Bytes und %2 Pixel davon.</translation>
    </message>
    <message>
        <source>Layer %1 is damaged (%2).</source>
        <translation>Ebene %1 ist beschädigt (%2).</translation>
    </message>
    <message>
        <source>Stack.xml has an element with more than %1 attributes.</source>
        <translation>Stack.xml hat ein Element mit mehr als %1 Attributen.</translation>
    </message>
    <message>
        <source>There is not enough memory for the picture: it needs %1 MiB, %2 MiB are free.</source>
        <translation>Für das Bild ist nicht genug Speicher frei: Es braucht %1 MiB, frei sind %2 MiB.</translation>
    </message>
    <message>
        <source>The loading was cancelled.</source>
        <translation>Das Laden wurde abgebrochen.</translation>
    </message>
    <message>
        <source>There is not enough memory for layer %1 (%2 x %3 pixels).</source>
        <translation>Für Ebene %1 (%2 x %3 Pixel) ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>These files of the picture are not kept when it is saved: %1.</source>
        <translation>Diese Dateien des Bildes werden beim Speichern nicht behalten: %1.</translation>
    </message>
    <message>
        <source>Nibora draws these blend modes as normal ones; the layers keep them when the picture is saved: %1.</source>
        <translation>Nibora zeichnet diese Mischmodi als normale; die Ebenen behalten sie, wenn das Bild gespeichert wird: %1.</translation>
    </message>
    <message>
        <source>MyPaint&apos;s colour gamma (mypaint:eotf = %1) is not applied; the picture keeps it when it is saved.</source>
        <translation>MyPaints Farbgamma (mypaint:eotf = %1) wird nicht angewandt; das Bild behält es beim Speichern.</translation>
    </message>
</context>
<context>
    <name>OpenRasterWriter</name>
    <message>
        <source>The picture is empty.</source>
        <translation>Das Bild ist leer.</translation>
    </message>
    <message>
        <source>Could not encode layer %1 as PNG.</source>
        <translation>Ebene %1 konnte nicht als PNG kodiert werden.</translation>
    </message>
    <message>
        <source>Not enough memory to flatten the picture.</source>
        <translation>Nicht genug Speicher, um die Ebenen des Bildes zu vereinen.</translation>
    </message>
</context>
<context>
    <name>PanelState</name>
    <message>
        <source>Width preset 1: thinnest</source>
        <translation>Breitenvorgabe 1: am dünnsten</translation>
    </message>
    <message>
        <source>Width preset 2: thin</source>
        <translation>Breitenvorgabe 2: dünn</translation>
    </message>
    <message>
        <source>Width preset 3: medium</source>
        <translation>Breitenvorgabe 3: mittel</translation>
    </message>
    <message>
        <source>Width preset 4: wide</source>
        <translation>Breitenvorgabe 4: breit</translation>
    </message>
    <message>
        <source>Width preset 5: widest</source>
        <translation>Breitenvorgabe 5: am breitesten</translation>
    </message>
    <message>
        <source>Opacity preset 1: opacity follows the pressure fully</source>
        <translation>Deckkraftvorgabe 1: die Deckkraft folgt ganz dem Druck</translation>
    </message>
    <message>
        <source>Opacity preset 2: faint</source>
        <translation>Deckkraftvorgabe 2: schwach</translation>
    </message>
    <message>
        <source>Opacity preset 3: medium</source>
        <translation>Deckkraftvorgabe 3: mittel</translation>
    </message>
    <message>
        <source>Opacity preset 4: faint, barely following the pressure</source>
        <translation>Deckkraftvorgabe 4: schwach, folgt dem Druck kaum</translation>
    </message>
    <message>
        <source>Opacity preset 5: nearly opaque</source>
        <translation>Deckkraftvorgabe 5: fast deckend</translation>
    </message>
    <message>
        <source>Layer %1</source>
        <translation>Ebene %1</translation>
    </message>
    <message>
        <source>Show or hide layer %1</source>
        <translation>Ebene %1 zeigen oder verbergen</translation>
    </message>
    <message>
        <source>Brush: the stroke replaces what lies below</source>
        <translation>Pinsel: der Strich ersetzt, was darunter liegt</translation>
    </message>
    <message>
        <source>Pencil: the stroke blends over what lies below</source>
        <translation>Bleistift: der Strich legt sich über das, was darunter liegt</translation>
    </message>
    <message>
        <source>Eraser: the stroke clears the current layer</source>
        <translation>Radierer: der Strich löscht die aktuelle Ebene</translation>
    </message>
    <message>
        <source>Set the minimum width and the pressure divisor</source>
        <translation>Mindestbreite und Druckteiler festlegen</translation>
    </message>
    <message>
        <source>Set the minimum opacity and the pressure divisor</source>
        <translation>Mindestdeckkraft und Druckteiler festlegen</translation>
    </message>
    <message>
        <source>Zoom: 1, 2, 4 and 8 times (Ctrl + wheel too)</source>
        <translation>Zoom: 1-, 2-, 4- und 8-fach (auch Strg + Mausrad)</translation>
    </message>
    <message>
        <source>Pan: dragging moves the picture (or hold Space)</source>
        <translation>Verschieben: Ziehen bewegt das Bild (oder Leertaste halten)</translation>
    </message>
    <message>
        <source>Draw on layer %1</source>
        <translation>Auf Ebene %1 zeichnen</translation>
    </message>
    <message>
        <source>Width preset %1</source>
        <translation>Breitenvorgabe %1</translation>
    </message>
    <message>
        <source>Opacity preset %1</source>
        <translation>Deckkraftvorgabe %1</translation>
    </message>
    <message>
        <source>Brush</source>
        <translation>Pinsel</translation>
    </message>
    <message>
        <source>Pencil</source>
        <translation>Bleistift</translation>
    </message>
    <message>
        <source>Eraser</source>
        <translation>Radierer</translation>
    </message>
    <message>
        <source>Set width</source>
        <translation>Breite festlegen</translation>
    </message>
    <message>
        <source>Set opacity</source>
        <translation>Deckkraft festlegen</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Layer %1 is hidden</source>
        <translation>Ebene %1 ist verborgen</translation>
    </message>
    <message>
        <source>Layer %1 is shown</source>
        <translation>Ebene %1 ist sichtbar</translation>
    </message>
</context>
<context>
    <name>PictureDocument</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Layer Opacity</source>
        <translation>Ebenendeckkraft</translation>
    </message>
</context>
<context>
    <name>PictureFile</name>
    <message>
        <source>There is not enough memory for the picture.</source>
        <translation>Für das Bild ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>The picture is empty.</source>
        <translation>Das Bild ist leer.</translation>
    </message>
</context>
<context>
    <name>PressureCurveDialog</name>
    <message>
        <source>Pressure Curve</source>
        <translation>Druckkurve</translation>
    </message>
    <message>
        <source>Right: a light touch gives more. Left: pressing harder is needed. Middle: as the pen reports it.</source>
        <translation>Rechts: eine leichte Berührung gibt mehr. Links: stärkeres Drücken ist nötig. Mitte: so, wie der Stift ihn meldet.</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Pressure below this gives nothing</source>
        <translation>Druck darunter gibt nichts</translation>
    </message>
    <message>
        <source>Pressure from this on gives everything</source>
        <translation>Druck ab hier gibt alles</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>Hart</translation>
    </message>
    <message>
        <source>Soft</source>
        <translation>Weich</translation>
    </message>
    <message>
        <source>&amp;Softness:</source>
        <translation>&amp;Weichheit:</translation>
    </message>
    <message>
        <source>M&amp;inimum threshold:</source>
        <translation>&amp;Untere Schwelle:</translation>
    </message>
    <message>
        <source>M&amp;aximum threshold:</source>
        <translation>&amp;Obere Schwelle:</translation>
    </message>
    <message>
        <source>Press the pen here to see its pressure on the curve</source>
        <translation>Drücken Sie den Stift hier auf, um seinen Druck auf der Kurve zu sehen</translation>
    </message>
    <message>
        <source>Pen pressure: -</source>
        <translation>Stiftdruck: -</translation>
    </message>
    <message>
        <source>Pen pressure: %1 % gives %2 %</source>
        <translation>Stiftdruck: %1 % ergibt %2 %</translation>
    </message>
</context>
<context>
    <name>RecoveryJournal</name>
    <message>
        <source>The recovery journal %1 cannot be written: %2.</source>
        <translation>Das Wiederherstellungsjournal %1 kann nicht geschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>RecoveryOffer</name>
    <message>
        <source>Nibora</source>
        <translation>Nibora</translation>
    </message>
    <message>
        <source>Restore the unsaved picture from %1?</source>
        <translation>Das ungespeicherte Bild von %1 wiederherstellen?</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Unsaved work cannot be kept for recovery after a crash.</source>
        <translation>Ungespeicherte Arbeit kann nicht für eine Wiederherstellung nach einem Absturz aufbewahrt werden.</translation>
    </message>
    <message>
        <source>Painting goes on; save often.</source>
        <translation>Das Malen geht weiter; speichern Sie oft.</translation>
    </message>
    <message>
        <source>Its recovery journal is damaged at record %1: the picture comes back as far as the journal can be trusted.</source>
        <translation>Sein Wiederherstellungsjournal ist bei Eintrag %1 beschädigt: Das Bild kommt so weit zurück, wie dem Journal zu trauen ist.</translation>
    </message>
    <message>
        <source>An unsaved picture was left behind, but it cannot be restored.</source>
        <translation>Ein ungespeichertes Bild ist zurückgeblieben, aber es kann nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>Its recovery journal %1 cannot be restored: %2.
The journal is kept for the next start; Discard deletes it.</source>
        <translation>Sein Wiederherstellungsjournal %1 kann nicht wiederhergestellt werden: %2.
Das Journal bleibt für den nächsten Start erhalten; Verwerfen löscht es.</translation>
    </message>
    <message>
        <source>it is damaged at record %1, and nothing was drawn before it</source>
        <translation>es ist bei Eintrag %1 beschädigt, und davor wurde nichts gezeichnet</translation>
    </message>
    <message>
        <source>its layers could not be put into the picture</source>
        <translation>seine Ebenen konnten nicht in das Bild gesetzt werden</translation>
    </message>
</context>
<context>
    <name>RecoverySlot</name>
    <message>
        <source>The folder %1 cannot be written.</source>
        <translation>In den Ordner %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>No lock file can be made in %1.</source>
        <translation>In %1 kann keine Sperrdatei angelegt werden.</translation>
    </message>
</context>
<context>
    <name>SaveControl</name>
    <message>
        <source>The saving was cancelled.</source>
        <translation>Das Speichern wurde abgebrochen.</translation>
    </message>
</context>
<context>
    <name>TabletCanvas</name>
    <message>
        <source>Stroke</source>
        <translation>Strich</translation>
    </message>
    <message>
        <source>This input device is not supported by the example.</source>
        <translation>Dieses Eingabegerät wird von dem Beispiel nicht unterstützt.</translation>
    </message>
    <message>
        <source>Unknown tablet device - treating as stylus</source>
        <translation>Unbekanntes Tablettgerät - wird als Stift behandelt</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
</context>
<context>
    <name>TabletDialogs</name>
    <message>
        <source>&amp;Pressure Curve...</source>
        <translation>&amp;Druckkurve...</translation>
    </message>
    <message>
        <source>How hard the pen must be pressed</source>
        <translation>Wie fest der Stift gedrückt werden muss</translation>
    </message>
    <message>
        <source>&amp;Test Tablet...</source>
        <translation>Tablett &amp;testen...</translation>
    </message>
    <message>
        <source>Shows what the pen sends: pressure, tilt, rate</source>
        <translation>Zeigt, was der Stift sendet: Druck, Neigung, Rate</translation>
    </message>
    <message>
        <source>S&amp;moothing...</source>
        <translation>&amp;Glättung...</translation>
    </message>
    <message>
        <source>Strokes follow the average of the pen&apos;s recent path</source>
        <translation>Striche folgen dem Mittel des jüngsten Stiftwegs</translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>Smoothing strength (0 off, 100 strongest):</source>
        <translation>Stärke der Glättung (0 aus, 100 am stärksten):</translation>
    </message>
</context>
<context>
    <name>TabletTesterDialog</name>
    <message>
        <source>stylus</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>airbrush</source>
        <translation>Airbrush</translation>
    </message>
    <message>
        <source>puck</source>
        <translation>Puck</translation>
    </message>
    <message>
        <source>mouse</source>
        <translation>Maus</translation>
    </message>
    <message>
        <source>touch screen</source>
        <translation>Touchscreen</translation>
    </message>
    <message>
        <source>touchpad</source>
        <translation>Touchpad</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>pen tip</source>
        <translation>Stiftspitze</translation>
    </message>
    <message>
        <source>eraser end</source>
        <translation>Radiererende</translation>
    </message>
    <message>
        <source>cursor</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>finger</source>
        <translation>Finger</translation>
    </message>
    <message>
        <source>generic</source>
        <translation>allgemein</translation>
    </message>
    <message>
        <source>Test Tablet</source>
        <translation>Tablett testen</translation>
    </message>
    <message>
        <source>Move and press the pen here</source>
        <translation>Bewegen und drücken Sie den Stift hier</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>Gerät:</translation>
    </message>
    <message>
        <source>Pointer:</source>
        <translation>Zeiger:</translation>
    </message>
    <message>
        <source>Pressure from the pen:</source>
        <translation>Druck vom Stift:</translation>
    </message>
    <message>
        <source>Pressure after the curve:</source>
        <translation>Druck nach der Kurve:</translation>
    </message>
    <message>
        <source>Tilt:</source>
        <translation>Neigung:</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Event rate:</source>
        <translation>Ereignisrate:</translation>
    </message>
    <message>
        <source>Mouse events from the pen:</source>
        <translation>Mausereignisse vom Stift:</translation>
    </message>
    <message>
        <source>x %1°, y %2°</source>
        <translation>x %1°, y %2°</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message numerus="yes">
        <source>none (%n other mouse event(s))</source>
        <translation>
            <numerusform>keine (%n anderes Mausereignis)</numerusform>
            <numerusform>keine (%n andere Mausereignisse)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n, made from the pen beside its tablet events; Nibora draws only from the tablet events</source>
        <translation>
            <numerusform>%n, aus dem Stift neben seinen Tablettereignissen erzeugt; Nibora zeichnet nur aus den Tablettereignissen</numerusform>
            <numerusform>%n, aus dem Stift neben seinen Tablettereignissen erzeugt; Nibora zeichnet nur aus den Tablettereignissen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ZipArchiveReader</name>
    <message>
        <source>The file is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>It is not a zip archive.</source>
        <translation>Es ist kein Zip-Archiv.</translation>
    </message>
    <message>
        <source>There is not enough memory for the file.</source>
        <translation>Für die Datei ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>The file is damaged or truncated (%1).</source>
        <translation>Die Datei ist beschädigt oder abgeschnitten (%1).</translation>
    </message>
    <message>
        <source>%1 is damaged in the archive.</source>
        <translation>%1 ist im Archiv beschädigt.</translation>
    </message>
    <message>
        <source>No archive is open.</source>
        <translation>Kein Archiv ist geöffnet.</translation>
    </message>
    <message>
        <source>%1 is missing from the archive.</source>
        <translation>%1 fehlt im Archiv.</translation>
    </message>
    <message>
        <source>%1 is too large (%2 bytes, at most %3).</source>
        <translation>%1 ist zu groß (%2 Bytes, höchstens %3).</translation>
    </message>
    <message>
        <source>%1 is encrypted.</source>
        <translation>%1 ist verschlüsselt.</translation>
    </message>
    <message>
        <source>%1 is compressed in a way Nibora cannot read.</source>
        <translation>%1 ist auf eine Weise komprimiert, die Nibora nicht lesen kann.</translation>
    </message>
    <message>
        <source>The archive is damaged: it holds two entries of the same name.</source>
        <translation>Das Archiv ist beschädigt: Es enthält zwei Einträge mit demselben Namen.</translation>
    </message>
</context>
<context>
    <name>ZipArchiveWriter</name>
    <message>
        <source>Could not build the archive: %1 (%2).</source>
        <translation>Das Archiv konnte nicht erstellt werden: %1 (%2).</translation>
    </message>
</context>
</TS>
