.pragma library

// Bodies of the printing pane's page functions: the printer list and the receipt pictures.
// `page` is the cashier page root.

function printerModel(page) {
    const settings = page.settingsObject()
    const list = [qsTr("默认打印机")]
    const installed = settings ? settings.availablePrinterNames : []
    for (let i = 0; i < installed.length; ++i) {
        const name = String(installed[i]).trim()
        if (name.length > 0 && list.indexOf(name) < 0)
            list.push(name)
    }
    // A configured printer that is no longer installed stays selectable and selected.
    const configured = settings ? String(settings.printerName).trim() : ""
    if (configured.length > 0 && list.indexOf(configured) < 0)
        list.push(configured)
    return list
}

function printerIndex(page) {
    const settings = page.settingsObject()
    const configured = settings ? String(settings.printerName).trim() : ""
    if (configured.length === 0)
        return 0
    return Math.max(0, printerModel(page).indexOf(configured))
}

function selectPrinter(page, index) {
    const settings = page.settingsObject()
    if (!settings)
        return
    const list = printerModel(page)
    settings.printerName = index > 0 && index < list.length ? list[index] : ""
}

function chooseImage(page, target) {
    page.printImageTarget = String(target)
    page.printImageDialog.open()
}

function applyImageFile(page, fileUrl) {
    const text = fileUrl === undefined || fileUrl === null ? "" : String(fileUrl)
    let path = page.fileUrlToLocalPath(text)
    if (!path || String(path).length === 0)
        path = text
    if (path.length === 0)
        return
    const settings = page.settingsObject()
    if (settings && page.printImageTarget === "logo")
        settings.printLogoPath = path
    else if (settings && page.printImageTarget === "bottom")
        settings.printBottomPhotoPath = path
    page.printImageTarget = ""
}

function clearImage(page, target) {
    const settings = page.settingsObject()
    if (!settings)
        return
    if (target === "logo")
        settings.printLogoPath = ""
    else if (target === "bottom")
        settings.printBottomPhotoPath = ""
}
