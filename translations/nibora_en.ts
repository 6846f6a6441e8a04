<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CommandLine</name>
    <message numerus="yes">
        <source>nibora: opening only the first file, %1; %n other file(s) not opened</source>
        <translation>
            <numerusform>nibora: opening only the first file, %1; %n other file not opened</numerusform>
            <numerusform>nibora: opening only the first file, %1; %n other files not opened</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FiveLayerMapping</name>
    <message numerus="yes">
        <source>%n layer(s) with a blend mode were merged into the layer below.</source>
        <translation>
            <numerusform>%n layer with a blend mode was merged into the layer below.</numerusform>
            <numerusform>%n layers with a blend mode were merged into the layer below.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TabletTesterDialog</name>
    <message numerus="yes">
        <source>none (%n other mouse event(s))</source>
        <translation>
            <numerusform>none (%n other mouse event)</numerusform>
            <numerusform>none (%n other mouse events)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n, made from the pen beside its tablet events; Nibora draws only from the tablet events</source>
        <translation>
            <numerusform>%n, made from the pen beside its tablet events; Nibora draws only from the tablet events</numerusform>
            <numerusform>%n, made from the pen beside its tablet events; Nibora draws only from the tablet events</numerusform>
        </translation>
    </message>
</context>
</TS>
