on mouseUp
  openSatchel
end
